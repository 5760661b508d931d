-- A new session with kor041 as a VST3 instrument on a MIDI track (or, with
-- KOR_PLUGIN=vst2, the VST module, for the take to compare with): the
-- factory programs must be listed as presets and the first pick must load
-- one, then a take with two notes is exported and the session saved.
-- Environment: KOR_SESSION_DIR, KOR_TAKE_DIR, KOR_PLUGIN, KOR_VST3_UID, and
-- KOR_HAND_EDIT=1 for a hand edit after the pick, so the saved sound is no
-- program of the bank (a restore that selected a program over it would lose
-- the edit).
local dir = os.getenv("KOR_SESSION_DIR")
local takes = os.getenv("KOR_TAKE_DIR")
local vst2 = os.getenv("KOR_PLUGIN") == "vst2"
local uid = os.getenv("KOR_VST3_UID")
local session = create_session(dir, "take", 48000)
if not session then print("kor041-test: no session") return end

local info
if vst2 then
    info = ARDOUR.LuaAPI.new_plugin_info("kor041", ARDOUR.PluginType.LXVST)
else
    info = ARDOUR.LuaAPI.new_plugin_info(uid, ARDOUR.PluginType.VST3)
end
if info:isnil() then print("kor041-test: kor041 is not among Ardour's plug-ins") close_session() return end
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), false, info, nil, nil, 1, "Synth",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
local instrument = track:the_instrument()
local plugin = instrument:to_plugininsert():plugin(0)
print("kor041-test: loaded " .. plugin:name())

local function values()
    local v = {}
    for i = 0, 27 do v[i] = ARDOUR.LuaAPI.get_processor_param(instrument, i) end
    return v
end
local function same(a, b)
    for i = 0, 27 do if a[i] ~= b[i] then return false end end
    return true
end
-- The values of a pick come back from the plug-in with later cycles (in
-- real time its worker makes the change a block or so after the pick), how
-- much later depends on the machine's load: wait until they differ from
-- those before and hold still, for up to 10 seconds.
local function settled(before)
    local last = values()
    for _ = 1, 200 do
        ARDOUR.LuaAPI.usleep(50000)
        local now = values()
        if same(now, last) and not same(now, before) then return true end
        last = now
    end
    print("kor041-test: the values did not change within 10 seconds of a pick")
    return false
end
-- VST3 presets are the program list's entries from 0, the VST module's its
-- program numbers (Warm Pad is the sixth factory program).
local function pick(program)
    local uri
    if vst2 then
        uri = string.format("VST:1467626347:%04d", program)
    else
        uri = string.format("VST3-P:%s:%04d", uid, program - 1)
    end
    local preset = plugin:preset_by_uri(uri)
    if not preset or not preset.valid then return false end
    local before = values()
    return plugin:load_preset(preset) and settled(before)
end

local fresh = values()
local picked = pick(6)
local first = values()
local back = pick(2) and pick(6)
local again = values()
if picked and back and same(first, again) and not same(first, fresh) then
    print("kor041-test: first pick ok")
else
    print("kor041-test: the first pick of Warm Pad did not load it")
end
local handEdit = os.getenv("KOR_HAND_EDIT") == "1"
if handEdit then
    -- Amp Attack 500 ms: the VST module takes the normalised value, the
    -- VST3 plug-in the musician's units.
    ARDOUR.LuaAPI.set_processor_param(instrument, 9, vst2 and 0.5 or 500)
    ARDOUR.LuaAPI.usleep(200000)
end

local length = 48000 * 4
local region = track:bounce_range(0, length, ARDOUR.InterThreadInfo(), instrument, false, "notes", false)
local model = region:to_midiregion():model()
local notes = model:new_note_diff_command("notes")
notes:add(ARDOUR.LuaAPI.new_noteptr(1, Temporal.Beats.from_double(0.5), Temporal.Beats.from_double(2), 60, 100))
notes:add(ARDOUR.LuaAPI.new_noteptr(1, Temporal.Beats.from_double(1), Temporal.Beats.from_double(2), 64, 90))
model:apply_command(Session, notes)
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)

local export = Session:simple_export()
export:set_preset("c0e5b2a4-71d9-4f3e-a6b8-2d9f0e4c1a57")
export:set_range(0, length)
export:set_folder(takes .. "/first")
export:set_name("take")
if export:run_export() then print("kor041-test: exported") end
Session:save_state("")
if handEdit then
    local line = "kor041-test: values"
    for i = 1, 27 do line = line .. " " .. tostring(ARDOUR.LuaAPI.get_processor_param(instrument, i)) end
    print(line)
end
print("kor041-test: saved")
close_session()
