ardour {
    ["type"] = "dsp",
    name = "kor041 test tuning message",
    category = "Utility",
    license = "MIT",
    description = [[Passes its MIDI on and adds a real-time single-note tuning change (note 69 to 70 semitones) at the second frame of every cycle.]]
}

function dsp_ioconfig ()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 }, }
end

function dsp_run (_, _, n_samples)
    local cnt = 1
    for _, b in pairs (midiin) do
        midiout[cnt] = b
        cnt = cnt + 1
    end
    midiout[cnt] = { time = 2, data = { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 69, 70, 0x00, 0x00, 0xF7 } }
end
