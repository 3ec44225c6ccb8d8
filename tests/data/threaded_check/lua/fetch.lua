-- The threaded-test check's fixture: a script that starts the HTTP client's thread.
local xhr = cc.XMLHttpRequest:new()
xhr:send()
