-- A new session with kor041 on a MIDI track, saved and closed: the state
-- tests put a state of their own into it. Environment: KOR_SESSION_DIR,
-- KOR_PLUGIN=lv2 for the LV2 plug-in in place of the VST module.
local session = create_session(os.getenv("KOR_SESSION_DIR"), "state", 48000)
if not session then print("kor041-test: no session") return end
local info
if os.getenv("KOR_PLUGIN") == "lv2" then
    info = ARDOUR.LuaAPI.new_plugin_info("urn:kor:kor041", ARDOUR.PluginType.LV2)
else
    info = ARDOUR.LuaAPI.new_plugin_info("kor041", ARDOUR.PluginType.LXVST)
end
if info:isnil() then print("kor041-test: kor041 is not among Ardour's plug-ins") close_session() return end
Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), false, info, nil, nil, 1, "Synth",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
Session:save_state("", false, false, false, false, false)
print("kor041-test: saved")
close_session()
