-- Reads the GL error flags once a frame, from a function the scheduler calls as a game's would:
-- each read sees whatever the frame before left (the director's drawing, the renderer, the
-- fields and movies over the frame, the present) and whatever ran between the two frames.
-- Every read is printed, "gl errors read N: none" or the codes read, for the test to count.
local reads = 0
cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
  reads = reads + 1
  local codes = {}
  -- GL keeps one flag per kind of error; reading clears one, so a few reads empty them all.
  for _ = 1, 8 do
    local code = gl.getError()
    if code == 0 then break end
    codes[#codes + 1] = string.format("0x%04X", code)
  end
  release_print(string.format("gl errors read %d: %s", reads, #codes == 0 and "none" or table.concat(codes, " ")))
end, 0, false)
