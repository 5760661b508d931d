-- A session with kor041 as a VST3 instrument behind a script that sends a
-- tuning message every cycle; a short export runs the plug-in, and the
-- session is saved, so the state tells whether the message arrived.
-- Environment: KOR_SESSION_DIR, KOR_TAKE_DIR, KOR_VST3_UID, and KOR_SEND=0
-- for the same session without the sender.
local session = create_session(os.getenv("KOR_SESSION_DIR"), "state", 48000)
if not session then print("kor041-test: no session") return end
local info = ARDOUR.LuaAPI.new_plugin_info(os.getenv("KOR_VST3_UID"), ARDOUR.PluginType.VST3)
if info:isnil() then print("kor041-test: kor041 is not among Ardour's plug-ins") close_session() return end
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), false, info, nil, nil, 1, "Synth",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
if os.getenv("KOR_SEND") ~= "0" then
    local sender = ARDOUR.LuaAPI.new_luaproc(Session, "kor041 test tuning message")
    if sender:isnil() then print("kor041-test: no sender") close_session() return end
    track:add_processor_by_index(sender, 0, nil, true)
end
local export = Session:simple_export()
export:set_preset("c0e5b2a4-71d9-4f3e-a6b8-2d9f0e4c1a57")
export:set_range(0, 48000)
export:set_folder(os.getenv("KOR_TAKE_DIR"))
export:set_name("take")
if export:run_export() then print("kor041-test: exported") end
Session:save_state("", false, false, false, false, false)
print("kor041-test: saved")
close_session()
