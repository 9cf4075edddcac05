/*
 * Runs the ALSA MIDI back end against a sequencer client that the test itself opens. The first
 * test finds that client's port by name in both lists, plays a note from it into an open input,
 * then sends a note and a SysEx through an open output and reads them back as sequencer events.
 * The second covers machines with no sequencer, so on a given machine at least one of the two is
 * skipped.
 */
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/MidiPorts.h"

namespace {

// The fields are atomic so that the test can poll them while the back end delivers from another
// thread.
struct NoteSink : platform::MidiInputSink {
  std::atomic<uint32_t> last{0};
  std::atomic<size_t> sysExBytes{0};
  void OnMidiShort(uint32_t packed, uint32_t) override { last.store(packed); }
  void OnMidiSysExBytes(const uint8_t*, size_t n) override { sysExBytes.fetch_add(n); }
};

// A client of our own on the sequencer stands in for a device: the back end
// must list its port both ways, read what it plays and write to it.
TEST(MidiBackendAlsa, ListsReadsAndWritesASequencerPort) {
  if (access("/dev/snd/seq", R_OK | W_OK) != 0)
    GTEST_SKIP() << "no ALSA sequencer device (/dev/snd/seq): the ALSA MIDI back end is not checked here";
  auto backend = platform::CreateAlsaMidiBackend();
  ASSERT_NE(backend, nullptr);

  snd_seq_t* device = nullptr;
  ASSERT_GE(snd_seq_open(&device, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
  snd_seq_set_client_name(device, "hm test device");
  const int port = snd_seq_create_simple_port(
      device, "hm test port",
      SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  ASSERT_GE(port, 0);

  auto indexOf = [](const std::vector<platform::TMidiPortInfo>& ports) {
    for (size_t i = 0; i < ports.size(); ++i)
      if (ports[i].FName == "hm test port") return int(i);
    return -1;
  };
  const int in = indexOf(backend->ListInputs());
  const int out = indexOf(backend->ListOutputs());
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);

  NoteSink sink;
  auto input = backend->OpenInput(in, &sink);
  ASSERT_NE(input, nullptr);
  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  snd_seq_ev_set_source(&ev, port);
  // The event names no receiver and goes to the port's subscribers, so it arrives only if
  // OpenInput has connected by now. Direct means it skips the queues.
  snd_seq_ev_set_subs(&ev);
  snd_seq_ev_set_direct(&ev);
  snd_seq_ev_set_noteon(&ev, 3, 60, 100);
  ASSERT_GE(snd_seq_event_output_direct(device, &ev), 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (sink.last.load() == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Packed low byte first: 0x93 is note-on for channel 3, 0x3C is note 60, 0x64 is velocity 100.
  EXPECT_EQ(sink.last.load(), 0x643C93u);
  input.reset();

  auto output = backend->OpenOutput(out);
  ASSERT_NE(output, nullptr);
  EXPECT_TRUE(output->SendShort(0x7F3090, 20));
  const uint8_t sysEx[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  EXPECT_TRUE(output->SendSysEx(sysEx, sizeof(sysEx), 100));
  snd_seq_event_t* got = nullptr;
  // The client was opened in blocking mode, so this waits for the note; the SysEx, sent second, is
  // read second.
  ASSERT_GE(snd_seq_event_input(device, &got), 0);
  EXPECT_EQ(got->type, SND_SEQ_EVENT_NOTEON);
  EXPECT_EQ(got->data.note.note, 0x30);
  ASSERT_GE(snd_seq_event_input(device, &got), 0);
  EXPECT_EQ(got->type, SND_SEQ_EVENT_SYSEX);
  EXPECT_EQ(got->data.ext.len, sizeof(sysEx));
  output.reset();
  snd_seq_close(device);
}

// Machines without a sequencer still have a back end: an empty virtual one.
TEST(MidiBackendAlsa, WithoutASequencerTheDefaultListsNoPorts) {
  // F_OK asks only whether the device node exists: one that is there but not accessible skips both
  // tests.
  if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
  EXPECT_EQ(platform::CreateAlsaMidiBackend(), nullptr);
  platform::SetMidiBackend(nullptr);
  EXPECT_TRUE(platform::GetMidiBackend().ListInputs().empty());
  EXPECT_TRUE(platform::GetMidiBackend().ListOutputs().empty());
  EXPECT_EQ(platform::GetMidiBackend().OpenInput(0, nullptr), nullptr);
}

}  // namespace
