-- The session of first_take.lua reopened and exported again.
-- Environment: KOR_SESSION_DIR, KOR_TAKE_DIR.
local session = load_session(os.getenv("KOR_SESSION_DIR"), "take")
if not session then print("kor041-test: the session did not open") return end
-- With KOR_HAND_EDIT=1, the values the restored sound has, as
-- first_take.lua printed them when it saved (Form, automated, and Names,
-- which is no setting, aside).
if os.getenv("KOR_HAND_EDIT") == "1" then
    local instrument = Session:route_by_name("Synth"):to_track():the_instrument()
    local line = "kor041-test: values"
    for i = 1, 27 do line = line .. " " .. tostring(ARDOUR.LuaAPI.get_processor_param(instrument, i)) end
    print(line)
end
local export = Session:simple_export()
export:set_preset("c0e5b2a4-71d9-4f3e-a6b8-2d9f0e4c1a57")
export:set_range(0, 48000 * 4)
export:set_folder(os.getenv("KOR_TAKE_DIR") .. "/second")
export:set_name("take")
if export:run_export() then print("kor041-test: exported") end
close_session()
