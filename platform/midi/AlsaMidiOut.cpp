// MIDI output through the ALSA sequencer: the program becomes a sequencer
// client "tolv" with one output port, "tolv MIDI out", that synthesizers
// and other programs subscribe to (aconnect, or their own port list).
// The device number chooses nothing: every open device is that port.
//
// libasound is loaded when the first port opens, not linked: a program that
// never opens MIDI output (a render to a file) does not pay for mapping and
// relocating it at start-up.
#include <cstdint>

#include "platform/audio/AlsaMessages.h"
#include "platform/midi/MidiOutSystem.h"
#include "platform/midi/MidiTimer.h"

#if TOLV_HAVE_ALSA
#include <alsa/asoundlib.h>
#include <dlfcn.h>

namespace {
// The entries of libasound the backend calls; all null when the library or
// one of them is missing.
struct AlsaApi {
  decltype(&snd_seq_open) open = nullptr;
  decltype(&snd_seq_close) close = nullptr;
  decltype(&snd_seq_set_client_name) setClientName = nullptr;
  decltype(&snd_seq_create_simple_port) createPort = nullptr;
  decltype(&snd_seq_delete_simple_port) deletePort = nullptr;
  decltype(&snd_seq_event_output_direct) outputDirect = nullptr;
  bool ready = false;
};

template <typename F>
bool Bind(void* library, const char* name, F& entry) {
  entry = reinterpret_cast<F>(dlsym(library, name));
  return entry != nullptr;
}

// Loaded once and kept for the rest of the run: ports may outlive any one
// caller.
const AlsaApi& Alsa() {
  static const AlsaApi api = [] {
    AlsaApi a;
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return a;
    a.ready = Bind(library, "snd_seq_open", a.open) && Bind(library, "snd_seq_close", a.close) &&
              Bind(library, "snd_seq_set_client_name", a.setClientName) &&
              Bind(library, "snd_seq_create_simple_port", a.createPort) &&
              Bind(library, "snd_seq_delete_simple_port", a.deletePort) &&
              Bind(library, "snd_seq_event_output_direct", a.outputDirect);
    return a;
  }();
  return api;
}

class AlsaPort final : public IMidiPort {
 public:
  AlsaPort(snd_seq_t* seq, int port) : seq_(seq), port_(port) {}
  ~AlsaPort() override {
    Alsa().deletePort(seq_, port_);
    Alsa().close(seq_);
  }

  void SendShort(uint32_t message) override {
    const int status = message & 0xFF, d1 = message >> 8 & 0x7F, d2 = message >> 16 & 0x7F;
    const int ch = status & 0x0F;
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    switch (status & 0xF0) {
      case 0x80:
        snd_seq_ev_set_noteoff(&ev, ch, d1, d2);
        break;
      case 0x90:
        snd_seq_ev_set_noteon(&ev, ch, d1, d2);
        break;
      case 0xA0:
        snd_seq_ev_set_keypress(&ev, ch, d1, d2);
        break;
      case 0xB0:
        snd_seq_ev_set_controller(&ev, ch, d1, d2);
        break;
      case 0xC0:
        snd_seq_ev_set_pgmchange(&ev, ch, d1);
        break;
      case 0xD0:
        snd_seq_ev_set_chanpress(&ev, ch, d1);
        break;
      case 0xE0:
        snd_seq_ev_set_pitchbend(&ev, ch, (d1 | d2 << 7) - 8192);
        break;
      default:
        return;  // system messages are not sent
    }
    snd_seq_ev_set_source(&ev, port_);
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_set_direct(&ev);
    Alsa().outputDirect(seq_, &ev);
  }

 private:
  snd_seq_t* seq_;
  int port_;
};

class AlsaSystem final : public TimedMidiOutSystem {
 public:
  IMidiPort* OpenPort(int) override {
    const AlsaApi& alsa = Alsa();
    if (!alsa.ready) return nullptr;
    snd_seq_t* seq = nullptr;
    // A missing sequencer is an ordinary failure of Open, not a message.
    QuietAlsaMessages();
    if (alsa.open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return nullptr;
    alsa.setClientName(seq, "tolv");
    const int port = alsa.createPort(seq, "tolv MIDI out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                     SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) {
      alsa.close(seq);
      return nullptr;
    }
    return new AlsaPort(seq, port);
  }
  void ClosePort(IMidiPort* port) override { delete port; }
};
}  // namespace

IMidiOutSystem& AlsaMidiOutSystem() {
  static AlsaSystem system;
  return system;
}

#else

IMidiOutSystem& AlsaMidiOutSystem() { return NullMidiOutSystem(); }

#endif
