-- A new session with kor041 on a MIDI track: the first pick of a factory
-- preset must load it, then a take with two notes is exported and the
-- session saved. Environment: KOR_SESSION_DIR, KOR_TAKE_DIR,
-- KOR_PLUGIN=lv2 for the LV2 plug-in in place of the VST module, and
-- KOR_HAND_EDIT=1 for a hand edit after the pick, and
-- KOR_AUTOMATE_FORM=1 for Form automation over the take (Ardour sets the
-- parameter on its process thread before each block, in playback and in
-- export alike, and answers no process level).
local dir = os.getenv("KOR_SESSION_DIR")
local takes = os.getenv("KOR_TAKE_DIR")
local session = create_session(dir, "take", 48000)
if not session then print("kor041-test: no session") return end

local lv2 = os.getenv("KOR_PLUGIN") == "lv2"
local info
if lv2 then
    info = ARDOUR.LuaAPI.new_plugin_info("urn:kor:kor041", ARDOUR.PluginType.LV2)
else
    info = ARDOUR.LuaAPI.new_plugin_info("kor041", ARDOUR.PluginType.LXVST)
end
if info:isnil() then print("kor041-test: kor041 is not among Ardour's plug-ins") close_session() return end
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), false, info, nil, nil, 1, "Synth",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
local instrument = track:the_instrument()
local plugin = instrument:to_plugininsert():plugin(0)

local function values()
    local v = {}
    for i = 0, 28 do v[i] = ARDOUR.LuaAPI.get_processor_param(instrument, i) end
    return v
end
local function same(a, b)
    for i = 0, 28 do if a[i] ~= b[i] then return false end end
    return true
end
local presetUri = lv2 and "urn:kor:kor041#program%02d" or "VST:1467626347:%04d"
local function pick(program)
    return plugin:load_preset(plugin:preset_by_uri(string.format(presetUri, program)))
end

-- Warm Pad, program 6, uses the chorus; the LFO acts on every sound.
local fresh = values()
pick(6)
local first = values()
pick(2)
pick(6)
local again = values()
if same(first, again) and not same(first, fresh) then
    print("kor041-test: first pick ok")
else
    print("kor041-test: the first pick of Warm Pad did not load it")
end
-- With KOR_HAND_EDIT=1 a hand edit follows, so the saved sound is no
-- program of the bank: a restore that selected a program over it would
-- lose the edit.
local handEdit = os.getenv("KOR_HAND_EDIT") == "1"
if handEdit then ARDOUR.LuaAPI.set_processor_param(instrument, 24, 0.3) end

-- The notes: the empty track bounced up to the instrument gives a MIDI
-- region to fill.
local length = 48000 * 4
local region = track:bounce_range(0, length, ARDOUR.InterThreadInfo(), instrument, false, "notes", false)
local model = region:to_midiregion():model()
local notes = model:new_note_diff_command("notes")
notes:add(ARDOUR.LuaAPI.new_noteptr(1, Temporal.Beats.from_double(0.5), Temporal.Beats.from_double(2), 60, 100))
notes:add(ARDOUR.LuaAPI.new_noteptr(1, Temporal.Beats.from_double(1), Temporal.Beats.from_double(2), 64, 90))
model:apply_command(Session, notes)
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)

if os.getenv("KOR_AUTOMATE_FORM") == "1" then
    local form = instrument:to_automatable():automation_control(
        Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 0), false)
    local points = form:alist()
    for i = 0, 15 do points:add(Temporal.timepos_t(i * 12000), (i * 5 % 16) / 63.0, false, true) end
    form:set_automation_state(ARDOUR.AutoState.Play)
end

local export = Session:simple_export()
export:set_preset("c0e5b2a4-71d9-4f3e-a6b8-2d9f0e4c1a57")
export:set_range(0, length)
export:set_folder(takes .. "/first")
export:set_name("take")
if export:run_export() then print("kor041-test: exported") end
Session:save_state("")
if handEdit then
    local saved = values()
    local line = "kor041-test: values"
    for i = 1, 27 do line = line .. " " .. tostring(saved[i]) end
    print(line)
end
print("kor041-test: saved")
close_session()
