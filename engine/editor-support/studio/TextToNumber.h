// How the editor's XML source and the binary form of its JSON documents spell numbers and
// booleans: every value is text, converted the way the editor's own readers did (atoi, atof,
// the engine's utils::atof), with the same leniency (a leading number is taken, text without
// one reads 0) but without their overflow: an integer beyond int's range saturates.
#pragma once

namespace studio {

// A number truncated toward zero into int, saturating at its ends; NaN gives 0. Every file
// value that becomes an integer goes through it, so infinity or NaN never reach a cast.
int saturatedInt(double value);
// The leading decimal integer (spaces, sign, digits), saturated to int; 0 for none or null.
int textToInt(const char* text);
// The leading decimal number as the C library's atof reads it; 0 for none or null.
double textToDouble(const char* text);
// The engine's utils::atof reading (at most seven digits after the "."), narrowed to float.
float textToFloat(const char* text);
// The XML source's boolean: true exactly for the text "True" (case-sensitive).
bool textIsTrue(const char* text);
// The binary form's boolean: true exactly when the text reads as the integer 1.
bool textIsOne(const char* text);

}  // namespace studio
