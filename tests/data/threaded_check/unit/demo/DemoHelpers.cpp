// A source with no case (a helper the cases call): always compiled.
int demoAnswer() { return 42; }
