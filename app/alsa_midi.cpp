/*
 * Receives MIDI from the ALSA sequencer on an input port of its own and turns each event it
 * handles into a three-byte MidiMessage for the application's ring. open creates the client and
 * port, then starts the reader thread, which polls, converts and pushes until close raises
 * stopping and joins it. The choice of sources is separate: sources, toggle and connectAll scan
 * the readable ports afresh at each call, and the first two ask the sequencer what is subscribed,
 * so no list is kept that could go stale. A null seq means closed.
 */
#include "alsa_midi.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr const char* kPrefix = "ALSA: ";

struct SourcePort {
    std::string name;
    snd_seq_addr_t address;
};

// A query moves on from the id held in its info record, so -1 starts before the first client, and
// the port goes back to -1 for each new client. The records last until this function returns;
// names and addresses are copied out of them.
std::vector<SourcePort> readablePorts(snd_seq_t* seq) {
    std::vector<SourcePort> ports;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    const int self = snd_seq_client_id(seq);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            // Both bits are needed before another client can subscribe to the port; READ alone is
            // not enough.
            if ((caps & (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)) !=
                (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ))
                continue;
            if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
            ports.push_back({std::string(kPrefix) + snd_seq_client_info_get_name(client) + ":" +
                                 snd_seq_port_info_get_name(port),
                             *snd_seq_port_info_get_addr(port)});
        }
    }
    return ports;
}

}  // namespace

bool AlsaMidiInput::open(AppInstance& owner) {
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) return false;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, 0) < 0) {
        seq = nullptr;
        return false;
    }
    snd_seq_set_client_name(seq, "kor041");
    port = snd_seq_create_simple_port(seq, "midi_in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) {
        snd_seq_close(seq);
        seq = nullptr;
        return false;
    }
    // The reader uses app and stopping from its first moment, so both are set before the thread
    // starts.
    app = &owner;
    stopping = false;
    reader = std::thread([this] { read(); });
    return true;
}

void AlsaMidiInput::close() {
    if (!seq) return;
    stopping = true;
    // The join comes before the handle is closed because the reader still uses it. The 100 ms poll
    // timeout lets it notice stopping even when no event arrives.
    if (reader.joinable()) reader.join();
    snd_seq_close(seq);
    seq = nullptr;
}

void AlsaMidiInput::read() {
    const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
    std::vector<pollfd> fds(size_t(count > 0 ? count : 1));
    snd_seq_poll_descriptors(seq, fds.data(), unsigned(fds.size()), POLLIN);
    while (!stopping.load()) {
        if (poll(fds.data(), nfds_t(fds.size()), 100) <= 0) continue;
        snd_seq_event_t* e = nullptr;
        while (snd_seq_event_input(seq, &e) >= 0 && e) {
            const uint8_t ch = uint8_t(e->data.note.channel & 0x0F);
            MidiMessage m{0, 0, 0};
            switch (e->type) {
            case SND_SEQ_EVENT_NOTEON: m = {uint8_t(0x90 | ch), e->data.note.note, e->data.note.velocity}; break;
            case SND_SEQ_EVENT_NOTEOFF: m = {uint8_t(0x80 | ch), e->data.note.note, e->data.note.velocity}; break;
            case SND_SEQ_EVENT_KEYPRESS: m = {uint8_t(0xA0 | ch), e->data.note.note, e->data.note.velocity}; break;
            case SND_SEQ_EVENT_CONTROLLER:
                m = {uint8_t(0xB0 | (e->data.control.channel & 0x0F)), uint8_t(e->data.control.param & 0x7F),
                     uint8_t(e->data.control.value & 0x7F)};
                break;
            case SND_SEQ_EVENT_PGMCHANGE:
                m = {uint8_t(0xC0 | (e->data.control.channel & 0x0F)), uint8_t(e->data.control.value & 0x7F), 0};
                break;
            case SND_SEQ_EVENT_CHANPRESS:
                m = {uint8_t(0xD0 | (e->data.control.channel & 0x0F)), uint8_t(e->data.control.value & 0x7F), 0};
                break;
            case SND_SEQ_EVENT_PITCHBEND: {
                // ALSA counts the bend from -8192 to 8191, MIDI from 0 to 16383 in two 7-bit
                // halves, low half first: a centred 0 becomes 8192, sent as 0 and 64.
                const int v = e->data.control.value + 8192;
                m = {uint8_t(0xE0 | (e->data.control.channel & 0x0F)), uint8_t(v & 0x7F), uint8_t((v >> 7) & 0x7F)};
                break;
            }
            default: break;
            }
            // A full ring drops the message rather than wait for the audio thread.
            if (m.status) app->incoming.push(m);
            // The handle was opened in blocking mode, so reading on with an empty buffer would
            // hold the thread where stopping is not looked at; the waiting is left to poll.
            if (snd_seq_event_input_pending(seq, 0) <= 0) break;
        }
    }
}

std::vector<DeviceChoice> AlsaMidiInput::sources() {
    std::vector<DeviceChoice> out;
    if (!seq) return out;
    for (const SourcePort& p : readablePorts(seq)) {
        snd_seq_port_subscribe_t* query;
        snd_seq_port_subscribe_alloca(&query);
        snd_seq_addr_t self{uint8_t(snd_seq_client_id(seq)), uint8_t(port)};
        snd_seq_port_subscribe_set_sender(query, &p.address);
        snd_seq_port_subscribe_set_dest(query, &self);
        // A result of 0 means the subscription exists, and the source is then shown as chosen.
        out.push_back({p.name, snd_seq_get_port_subscription(seq, query) == 0});
    }
    return out;
}

// The first port with this name is the one switched. True means the sequencer accepted the change,
// not that the source is now connected.
bool AlsaMidiInput::toggle(const std::string& name) {
    if (!seq) return false;
    for (const SourcePort& p : readablePorts(seq)) {
        if (p.name != name) continue;
        snd_seq_port_subscribe_t* subscription;
        snd_seq_port_subscribe_alloca(&subscription);
        snd_seq_addr_t self{uint8_t(snd_seq_client_id(seq)), uint8_t(port)};
        snd_seq_port_subscribe_set_sender(subscription, &p.address);
        snd_seq_port_subscribe_set_dest(subscription, &self);
        if (snd_seq_get_port_subscription(seq, subscription) == 0)
            return snd_seq_unsubscribe_port(seq, subscription) == 0;
        return snd_seq_subscribe_port(seq, subscription) == 0;
    }
    return false;
}

void AlsaMidiInput::connectAll() {
    if (!seq) return;
    for (const SourcePort& p : readablePorts(seq)) snd_seq_connect_from(seq, port, p.address.client, p.address.port);
}
