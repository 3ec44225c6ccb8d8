-- The threaded-test check's fixture: a script that starts no thread.
local node = cc.Node:create()
