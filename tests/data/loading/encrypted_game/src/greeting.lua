return "from greeting.lua"
