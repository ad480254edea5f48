ardour {
	["type"]    = "dsp",
	name        = "Olvenna Test Impulse",
	category    = "Utility",
	author      = "Olvenna tests",
	license     = "GPL-3.0-or-later",
	description = [[One stereo impulse (1 left, 0.5 right) at the session's first sample, once the transport rolls; silence otherwise.]]
}
function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end
local fired = false
function dsp_run (ins, outs, n_samples)
	for c = 1, #outs do ARDOUR.DSP.memset (outs[c], 0, n_samples) end
	if fired or not Session:transport_rolling () then return end
	local pos = Session:transport_sample ()
	if pos <= 0 and pos + n_samples > 0 then
		outs[1]:array()[1 - pos] = 1.0
		outs[2]:array()[1 - pos] = 0.5
		fired = true
	end
end
