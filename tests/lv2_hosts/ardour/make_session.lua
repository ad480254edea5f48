-- ardour7-lua make_session.lua SESSION_DIR PLUGIN_URI PRESET
-- A session at 48 kHz on the "None (Dummy)" backend: one stereo track
-- whose impulse generator feeds the plug-in, the preset recalled through
-- Ardour's own preset call; saved and closed.
local dir, uri, preset_label = arg[1], arg[2], arg[3]
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (dir, "olvenna", 48000), "no session")
local tracks = Session:new_audio_track (2, 2, nil, 1, "Reverb", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local impulse = ARDOUR.LuaAPI.new_luaproc (Session, "Olvenna Test Impulse")
assert (not impulse:isnil (), "no impulse generator")
track:add_processor_by_index (impulse, 0, nil, true)
local proc = ARDOUR.LuaAPI.new_plugin (Session, uri, ARDOUR.PluginType.LV2, "")
assert (not proc:isnil (), "no plug-in " .. uri)
track:add_processor_by_index (proc, 1, nil, true)
local plugin = proc:to_insert ():plugin (0)
local preset = plugin:preset_by_label (preset_label)
assert (preset and preset.valid, "no preset " .. preset_label)
assert (plugin:load_preset (preset), "preset not loaded")
Session:save_state ("", false, false, false, false, false)
close_session ()
