#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include "engine_state.h"
#include "envelope_level.h"
#include "table_read.h"
#include "voice_play.h"

namespace {

float wrapOutOfLine(float x, int32_t length) { return wrapPosition(x, length); }

uint32_t bitsOf(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The constants EnvelopeRun derives for a note, kept per slot.
void fillEnvelope(LaneEnvelope& c, int32_t s, const EnvelopeDescriptor& d, int32_t note) {
    c.scale[s] = envelopeTimeScale(d, note);
    c.l0[s] = d.stageLevel[0];
    c.l1[s] = d.stageLevel[1];
    c.l2[s] = d.stageLevel[2];
    c.l3[s] = d.stageLevel[3];
    c.end[s] = d.stageLevel[4];
    c.e0[s] = static_cast<float>(d.stageEnd[0]);
    c.e1[s] = static_cast<float>(d.stageEnd[1]);
    c.e2[s] = static_cast<float>(d.stageEnd[2]);
    c.e3[s] = static_cast<float>(d.stageEnd[3]);
    c.span[s] = static_cast<float>(d.releaseSpan);
    c.r0[s] = d.stageRate[0];
    c.r2[s] = d.stageRate[2];
    c.r3[s] = d.stageRate[3];
    c.r4[s] = d.stageRate[4];
    c.noRelease[s] = d.releaseSpan == 0 ? -1 : 0;
    float p = 0.0f;
    for (float l : {c.l0[s], c.l1[s], c.l2[s], c.l3[s], c.end[s]}) p = std::max(p, std::fabs(l));
    c.peakLevel[s] = p;
}

void fillSlot(VoiceLaneCache& cache, int32_t s, const Voice& v) {
    fillEnvelope(cache.envelope[0], s, v.envelopes[0], v.note);
    fillEnvelope(cache.envelope[1], s, v.envelopes[1], v.note);
    cache.period[s] = v.samplePeriodUs;
    cache.keySource[s] = v.envelopes;
    cache.keyPeriod[s] = bitsOf(v.samplePeriodUs);
    cache.keyNote[s] = v.note;
    cache.valid[s] = 1;
}

bool cached(const VoiceLaneCache& cache, int32_t s, const Voice& v) {
    return cache.valid[s] != 0 && cache.keySource[s] == v.envelopes && cache.keyNote[s] == v.note &&
           cache.keyPeriod[s] == bitsOf(v.samplePeriodUs);
}

using LaneRunner = void (*)(LaneJob&, int32_t, int32_t);


// Runs the active slots in groups as wide as the path allows; a group with
// only a few voices is split, so a lone voice does not pay for sixteen lanes.
// (Which voices run in lanes and which alone changes no sample.)
void runGroups(LaneJob& job, VoicePath path) {
    LaneRunner run = path == voicePathAvx512 ? runLanesAvx512
                     : path == voicePathAvx2 ? runLanesAvx2
                                             : runLanesSse2;
    const int32_t* quarters = job.quarters;
    const int32_t widest = path == voicePathAvx512 ? 16 : (path == voicePathAvx2 ? 8 : 4);
    if (widest == 16 && quarters[0] + quarters[1] + quarters[2] + quarters[3] > 8) {
        run(job, 0, 16);
        return;
    }
    for (int32_t half = 0; half < 16; half += 8) {
        if (widest >= 8 && quarters[half / 4] + quarters[half / 4 + 1] > 2) {
            run(job, half, 8);
            continue;
        }
        for (int32_t quarter = half; quarter < half + 8; quarter += 4) {
            const int32_t voices = quarters[quarter / 4];
            if (voices > 1) {
                run(job, quarter, 4);
            } else if (voices == 1) {
                // A voice alone costs less in the one-voice loop than in lanes.
                for (int32_t s = quarter; s < quarter + 4; ++s)
                    if (job.active[s] != 0) job.fallback[s] = -1;
            }
        }
    }
}

// Reads slot s's state from its voice record.
void loadSlot(LaneJob& job, VoiceLaneCache& cache, int32_t s, const Voice& v) {
    if (!playable(v)) {
        // A silent slot's lanes run beside the others and their results are
        // dropped; they still read their inputs, and the note gathers from
        // the increment table, so the inputs are set.
        job.active[s] = 0;
        job.phase[s] = 0.0f;
        job.carry[s] = 0.0f;
        job.count[s] = 0;
        job.held[s] = 0;
        job.note[s] = 0;
        job.from[0][s] = 0.0f;
        job.from[1][s] = 0.0f;
        job.depth[s] = 0.0f;
        return;
    }
    if (!cached(cache, s, v)) fillSlot(cache, s, v);
    job.active[s] = -1;
    job.phase[s] = v.phase;
    job.carry[s] = v.phaseCarry;
    job.count[s] = v.sampleCount;
    job.held[s] = v.state == voiceHeld ? -1 : 0;
    job.note[s] = v.note;
    job.depth[s] = v.keyScale;
    job.from[0][s] = v.releaseLevels[0];
    job.from[1][s] = v.releaseLevels[1];
}

// The active slots in slot order, and how many each quarter holds.
void listPlayers(LaneJob& job) {
    int32_t players = 0;
    for (int32_t q = 0; q < 4; ++q) job.quarters[q] = 0;
    for (int32_t s = 0; s < kLaneSlots; ++s) {
        if (job.active[s] == 0) continue;
        job.playing[players++] = s;
        ++job.quarters[s / 4];
    }
    job.players = players;
}

}  // namespace

// The lanes take a voice in the common case of the one-voice loop: its count
// far from the int32 limit, a sample period that makes the time grow, and the
// simple phase recurrence (see playVoice); they hand any other voice back,
// and it plays through the one-voice loop into its own column. Either way
// each voice's contribution lands in mix[frame][slot], -0 where it is silent
// (adding -0 changes nothing), and the sum runs in slot order as in the
// one-voice renderer.
//
// The lanes carry each voice's state on to the next slice themselves and
// write it to the voice record as well, so the records stay current for
// everything else that reads them; only after something else has written a
// record are they all read again.
void mixVoicesInLanes(EngineState& e, VoicePath path, float* out, const float* lfoFactor,
                      const float* vibFactor, VibratoBounds vibBound, int32_t n, float bendFactor,
                      float range) {
    VoiceLaneCache& cache = e.laneCache;
    LaneJob& job = e.laneJob;
    if (e.lanesHoldVoices == 0) {
        for (int32_t s = 0; s < kLaneSlots; ++s) loadSlot(job, cache, s, e.voices[s]);
        listPlayers(job);
        e.lanesHoldVoices = 1;
    }
    const int32_t players = job.players;
    if (players == 0) return;
    if (players == 1) {   // a voice alone: the one-voice loop, straight into the output
        const int32_t s = job.playing[0];
        playVoice(e.voices[s], e, out, lfoFactor, vibFactor, vibBound, n, bendFactor, range);
        loadSlot(job, cache, s, e.voices[s]);
        if (job.active[s] == 0) listPlayers(job);
        return;
    }

    float* mix = e.laneScratch.mix;
    job.constants = &cache;
    job.waveTable = e.waveTable;
    job.modTable = e.modTable;
    job.lfoFactor = lfoFactor;
    job.vibFactor = vibFactor;
    job.mix = mix;
    job.positions = e.laneScratch.positions;
    job.noteIncrement = e.noteIncrement;
    job.wrap = wrapOutOfLine;
    job.length = e.tableLength;
    job.frames = n;
    job.range = range;
    job.bendFactor = bendFactor;
    job.vibratoLow = vibBound.low;
    job.vibratoHigh = vibBound.high;
    job.exact = e.exactPitch;
    for (int32_t s = 0; s < kLaneSlots; ++s) job.fallback[s] = 0;
    runGroups(job, path);

    // The slots the lanes played carry their state on; branch-free over all
    // sixteen slots, so it runs in vector registers.
    int32_t ends = 0;
    for (int32_t s = 0; s < kLaneSlots; ++s) {
        const int32_t played = job.active[s] & ~job.fallback[s];
        const int32_t keep = played & job.held[s];
        job.phase[s] = played ? job.phaseOut[s] : job.phase[s];
        job.carry[s] = played ? job.carryOut[s] : job.carry[s];
        job.count[s] = static_cast<int32_t>(static_cast<uint32_t>(job.count[s]) +
                                            (played ? static_cast<uint32_t>(n) : 0u));
        job.from[0][s] = keep ? job.last[0][s] : job.from[0][s];
        job.from[1][s] = keep ? job.last[1][s] : job.from[1][s];
        ends |= (played & job.freed[s]) | job.fallback[s];
    }
    // ... and the voice records with it. (A slot handed back gets the levels
    // of a lane that did not run; the one-voice loop below writes them anew.)
    const int32_t* playing = job.playing;
    for (int32_t k = 0; k < players; ++k) {
        const int32_t s = playing[k];
        Voice& v = e.voices[s];
        const float amp = job.last[0][s], mod = job.last[1][s];
        v.phase = job.phase[s];
        v.phaseCarry = job.carry[s];
        v.sampleCount = job.count[s];
        float* levels = v.levels;
        levels[0] = amp;
        levels[1] = mod;
        float* release = v.releaseLevels;
        release[0] = job.from[0][s];
        release[1] = job.from[1][s];
    }
    // Rarely: a voice the lanes handed back, and voices whose release ended.
    if (ends != 0) {
        for (int32_t k = 0; k < players; ++k) {
            const int32_t s = playing[k];
            Voice& v = e.voices[s];
            if (job.fallback[s] != 0) {
                float column[kLaneChunk];
                for (int32_t f = 0; f < n; ++f) column[f] = -0.0f;
                playVoice(v, e, column, lfoFactor, vibFactor, vibBound, n, bendFactor, range);
                for (int32_t f = 0; f < n; ++f) mix[f * kLaneSlots + s] = column[f];
                loadSlot(job, cache, s, v);
            } else if (job.freed[s] != 0) {
                v.endSlice(true, 0, n);
                loadSlot(job, cache, s, v);
            }
        }
    }

    int32_t order[kLaneSlots];
    for (int32_t k = 0; k < players; ++k) order[k] = playing[k];
    for (int32_t f = 0; f < n; ++f) {
        const float* frame = mix + f * kLaneSlots;
        float sum = out[f];
        for (int32_t k = 0; k < players; ++k) sum += frame[order[k]];
        out[f] = sum;
    }
    if (ends != 0) listPlayers(job);
}
