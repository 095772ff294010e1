// The ALSA sequencer backend: a client of the test's own subscribes to the
// port that OpenPort makes and reads back every event it sends. Where there
// is no sequencer (no /dev/snd) the port cannot be opened and the test is
// skipped.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/midi/MidiOutSystem.h"

namespace {

// The sequencer address of this process's client "tolv", port "tolv MIDI out".
bool FindOurPort(snd_seq_t* seq, int& client, int& port) {
  snd_seq_client_info_t* ci;
  snd_seq_port_info_t* pi;
  snd_seq_client_info_alloca(&ci);
  snd_seq_port_info_alloca(&pi);
  snd_seq_client_info_set_client(ci, -1);
  while (snd_seq_query_next_client(seq, ci) >= 0) {
    if (std::string(snd_seq_client_info_get_name(ci)) != "tolv" ||
        snd_seq_client_info_get_pid(ci) != getpid())
      continue;
    snd_seq_port_info_set_client(pi, snd_seq_client_info_get_client(ci));
    snd_seq_port_info_set_port(pi, -1);
    while (snd_seq_query_next_port(seq, pi) >= 0) {
      if (std::string(snd_seq_port_info_get_name(pi)) != "tolv MIDI out") continue;
      client = snd_seq_port_info_get_client(pi);
      port = snd_seq_port_info_get_port(pi);
      return true;
    }
  }
  return false;
}

// The next event for the test's client within a second, or null.
snd_seq_event_t* NextEvent(snd_seq_t* seq) {
  for (int waited = 0; waited < 1000; ++waited) {
    snd_seq_event_t* ev = nullptr;
    if (snd_seq_event_input(seq, &ev) >= 0 && ev) return ev;
    usleep(1000);
  }
  return nullptr;
}

TEST(AlsaMidiOut, SendsEachShortMessageAsItsSequencerEvent) {
  IMidiOutSystem& alsa = AlsaMidiOutSystem();
  IMidiPort* port = alsa.OpenPort(0);
  if (!port) GTEST_SKIP() << "no ALSA sequencer here";
  snd_seq_t* seq = nullptr;
  ASSERT_EQ(snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK), 0);
  const int in =
      snd_seq_create_simple_port(seq, "tolv test in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                 SND_SEQ_PORT_TYPE_APPLICATION);
  ASSERT_GE(in, 0);
  int client = -1, out = -1;
  ASSERT_TRUE(FindOurPort(seq, client, out));
  ASSERT_EQ(snd_seq_connect_from(seq, in, client, out), 0);

  struct Case {
    uint32_t status, d1, d2;
    snd_seq_event_type_t type;
    int channel, a, b;  // note and velocity, parameter and value, or value alone
  } cases[] = {
      {0x91, 60, 100, SND_SEQ_EVENT_NOTEON, 1, 60, 100},
      {0x81, 60, 64, SND_SEQ_EVENT_NOTEOFF, 1, 60, 64},
      {0xA2, 61, 30, SND_SEQ_EVENT_KEYPRESS, 2, 61, 30},
      {0xB3, 7, 90, SND_SEQ_EVENT_CONTROLLER, 3, 7, 90},
      {0xC4, 19, 0, SND_SEQ_EVENT_PGMCHANGE, 4, 0, 19},
      {0xD5, 77, 0, SND_SEQ_EVENT_CHANPRESS, 5, 0, 77},
      {0xE6, 0x00, 0x40, SND_SEQ_EVENT_PITCHBEND, 6, 0, 0},
      {0xEF, 0x7F, 0x7F, SND_SEQ_EVENT_PITCHBEND, 15, 0, 8191},
      {0xE0, 0x00, 0x00, SND_SEQ_EVENT_PITCHBEND, 0, 0, -8192},
  };
  // A system message is not sent: the next event read is the first case's.
  port->SendShort(0xF8);
  for (const Case& c : cases) {
    port->SendShort(c.status | c.d1 << 8 | c.d2 << 16);
    snd_seq_event_t* ev = NextEvent(seq);
    ASSERT_NE(ev, nullptr) << std::hex << c.status;
    EXPECT_EQ(ev->type, c.type) << std::hex << c.status;
    EXPECT_EQ(ev->source.client, client);
    if (c.type == SND_SEQ_EVENT_NOTEON || c.type == SND_SEQ_EVENT_NOTEOFF ||
        c.type == SND_SEQ_EVENT_KEYPRESS) {
      EXPECT_EQ(ev->data.note.channel, c.channel);
      EXPECT_EQ(ev->data.note.note, c.a);
      EXPECT_EQ(ev->data.note.velocity, c.b);
    } else {
      EXPECT_EQ(ev->data.control.channel, c.channel) << std::hex << c.status;
      EXPECT_EQ(int(ev->data.control.param), c.a) << std::hex << c.status;
      EXPECT_EQ(ev->data.control.value, c.b) << std::hex << c.status;
    }
  }
  alsa.ClosePort(port);
  snd_seq_close(seq);
}

}  // namespace
