// The ALSA sequencer behind MidiPorts.h. Each open port has its own
// sequencer client, so closing one never disturbs another; an input reads
// on its own thread, woken from its poll by an eventfd when it closes.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/MidiPorts.h"
#include "platform/MidiStreamParser.h"

namespace platform {
namespace {

constexpr const char* kClientName = "Halvorsmere";

struct PortAddress {
  int FClient;
  int FPort;
};

// Opens in blocking mode; the caller owns the handle and must close it. Null when the sequencer
// cannot be opened.
snd_seq_t* OpenSequencer(int mode) {
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", mode, 0) < 0) return nullptr;
  snd_seq_set_client_name(seq, kClientName);
  return seq;
}

// A client of our own, non-blocking, with one port; null on failure.
snd_seq_t* OpenClientPort(int mode, const char* name, unsigned caps, int* port) {
  snd_seq_t* seq = OpenSequencer(mode);
  if (!seq) return nullptr;
  // Run relies on this to stop reading once the queue is empty, and Deliver to get -EAGAIN back
  // instead of hanging on a full pool.
  snd_seq_nonblock(seq, 1);
  *port = snd_seq_create_simple_port(seq, name, caps, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (*port >= 0) return seq;
  snd_seq_close(seq);
  return nullptr;
}

// A missing or unreadable file gives an empty text, which UsbInterfaceName takes as a sign to look
// one directory higher. At most 63 characters are read.
std::string ReadFirstLine(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char line[64] = {};
    if (std::fgets(line, sizeof(line), f)) text = line;
    std::fclose(f);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// "vid_XXXX&pid_YYYY" from the USB device above the sound card, empty when
// the card is not on USB.
std::string UsbInterfaceName(int card) {
  if (card < 0) return {};
  char link[64];
  std::snprintf(link, sizeof(link), "/sys/class/sound/card%d/device", card);
  // The sysfs entry is a symbolic link. It has to be resolved first, since cutting names off the
  // unresolved path would not lead to the parent devices.
  char* real = realpath(link, nullptr);
  if (!real) return {};
  std::string dir = real;
  std::free(real);
  // Climbs one directory per round until both id files are found: from /sys/a/b/c to /sys/a/b,
  // then /sys/a, then /sys. With idVendor 1234 and idProduct abcd the result is
  // "vid_1234&pid_abcd".
  while (dir.size() > 1) {
    const std::string vid = ReadFirstLine(dir + "/idVendor");
    const std::string pid = ReadFirstLine(dir + "/idProduct");
    if (!vid.empty() && !pid.empty()) return "vid_" + vid + "&pid_" + pid;
    const size_t slash = dir.rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    dir.resize(slash);
  }
  return {};
}

// Owns the sequencer handle, the decoder and the eventfd, but not the sink, which has to outlive
// the port. The parser is fed from the port's thread alone, so it needs no lock.
class AlsaInput : public MidiInputPort {
 public:
  AlsaInput(snd_seq_t* seq, snd_midi_event_t* decoder, int wake, MidiInputSink* sink)
      : FSeq(seq), FDecoder(decoder), FWake(wake), FParser(sink) {
    // Started in the body, when every member is constructed, because Run uses FStop and FParser at
    // once.
    FThread = std::thread([this] { Run(); });
  }
  ~AlsaInput() override {
    // The order matters: the flag is set before the wake-up, so the thread sees it when poll
    // returns. The handles are released after the join, when Run can no longer use them.
    FStop.store(true);
    const uint64_t one = 1;
    (void)!write(FWake, &one, sizeof(one));
    FThread.join();
    snd_midi_event_free(FDecoder);
    snd_seq_close(FSeq);
    close(FWake);
  }

 private:
  void Run() {
    const auto start = std::chrono::steady_clock::now();
    const int count = snd_seq_poll_descriptors_count(FSeq, POLLIN);
    struct pollfd fds[8];
    // At most seven of the eight slots go to the sequencer, which leaves one for the eventfd. With
    // one sequencer descriptor, fds[0] is the sequencer and fds[1] the eventfd.
    int used = count > 0 ? snd_seq_poll_descriptors(FSeq, fds, count < 7 ? unsigned(count) : 7u, POLLIN) : 0;
    if (used < 0) used = 0;
    fds[used] = {FWake, POLLIN, 0};
    while (!FStop.load()) {
      // Waits without a time limit, so an idle port uses no processor time. A signal is harmless:
      // the reads below find nothing and the loop polls again.
      if (poll(fds, nfds_t(used + 1), -1) < 0 && errno != EINTR) break;
      snd_seq_event_t* ev = nullptr;
      while (!FStop.load() && snd_seq_event_input(FSeq, &ev) >= 0 && ev) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // Milliseconds since this thread started, not since the device sent the event; the 32-bit
        // value wraps after about 49 days.
        const uint32_t stamp = uint32_t(ms.count());
        // System-exclusive data has no fixed length and would not fit the 16-byte buffer, so it
        // goes to the parser straight from the event.
        if (ev->type == SND_SEQ_EVENT_SYSEX) {
          FParser.Feed(static_cast<const uint8_t*>(ev->data.ext.ptr), ev->data.ext.len, stamp);
        } else {
          unsigned char bytes[16];
          const long n = snd_midi_event_decode(FDecoder, bytes, sizeof(bytes), ev);
          // Sequencer events without a MIDI byte form, such as subscription notices, decode to an
          // error and are skipped.
          if (n > 0) FParser.Feed(bytes, size_t(n), stamp);
        }
        // With 0 this looks only at input the library has already buffered. When that is used up,
        // control goes back to poll, which reports whatever the kernel still holds.
        if (snd_seq_event_input_pending(FSeq, 0) <= 0) break;
      }
    }
  }

  snd_seq_t* FSeq;
  snd_midi_event_t* FDecoder;
  int FWake;
  MidiStreamParser FParser;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// Owns its handle and encoder. Both send methods build one event and pass it to Deliver, which
// blocks the caller for up to about the time limit.
class AlsaOutput : public MidiOutputPort {
 public:
  AlsaOutput(snd_seq_t* seq, snd_midi_event_t* encoder, int port) : FSeq(seq), FEncoder(encoder), FPort(port) {}
  ~AlsaOutput() override {
    snd_seq_drop_output(FSeq);
    snd_midi_event_free(FEncoder);
    snd_seq_close(FSeq);
  }
  bool SendShort(uint32_t packed, int timeoutMs) override {
    // The status byte is the lowest: 0x7F3C90 becomes 90 3C 7F, a note-on for note 60 at velocity
    // 127.
    const unsigned char bytes[3] = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16)};
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    // Clears leftovers of an earlier message, so that each send starts from its own status byte.
    snd_midi_event_reset_encode(FEncoder);
    if (snd_midi_event_encode(FEncoder, bytes, MidiMessageLength(bytes[0]), &ev) <= 0 ||
        ev.type == SND_SEQ_EVENT_NONE)
      return false;
    return Deliver(&ev, timeoutMs);
  }
  bool SendSysEx(const uint8_t* bytes, size_t count, int timeoutMs) override {
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    // The event only points at the caller's bytes. That is enough because Deliver is finished with
    // them when it returns.
    snd_seq_ev_set_sysex(&ev, unsigned(count), const_cast<uint8_t*>(bytes));
    return Deliver(&ev, timeoutMs);
  }

 private:
  // The sequencer refuses an event while a receiver that does not read has
  // filled its pool: retried until the time limit, then dropped with what
  // is pending.
  bool Deliver(snd_seq_event_t* ev, int timeoutMs) {
    snd_seq_ev_set_source(ev, FPort);
    snd_seq_ev_set_subs(ev);
    // Sent at once to all subscribers, with no queue or scheduling.
    snd_seq_ev_set_direct(ev);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const int r = snd_seq_event_output_direct(FSeq, ev);
      if (r >= 0) return true;
      // The clock is checked after an attempt, so even a time limit of 0 tries once. Errors other
      // than -EAGAIN are not retried.
      if (r != -EAGAIN || std::chrono::steady_clock::now() >= deadline) {
        snd_seq_drop_output(FSeq);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  snd_seq_t* FSeq;
  snd_midi_event_t* FEncoder;
  int FPort;
};

class AlsaMidiBackend : public MidiBackend {
 public:
  std::vector<TMidiPortInfo> ListInputs() override { return List(true, FInputs); }
  std::vector<TMidiPortInfo> ListOutputs() override { return List(false, FOutputs); }

  std::unique_ptr<MidiInputPort> OpenInput(int index, MidiInputSink* sink) override {
    // The index refers to the latest ListInputs result; before the first listing FInputs is empty
    // and every index is refused.
    if (!sink || index < 0 || index >= int(FInputs.size())) return nullptr;
    int port = -1;
    // The capabilities are seen from the other side: our input port is one that other clients
    // write to.
    snd_seq_t* seq =
        OpenClientPort(SND_SEQ_OPEN_INPUT, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, &port);
    if (!seq) return nullptr;
    snd_midi_event_t* decoder = nullptr;
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const PortAddress& from = FInputs[size_t(index)];
    // The decoder is created last, so no failure path has one to free.
    if (wake < 0 || snd_seq_connect_from(seq, port, from.FClient, from.FPort) < 0 ||
        snd_midi_event_new(256, &decoder) < 0) {
      if (wake >= 0) close(wake);
      snd_seq_close(seq);
      return nullptr;
    }
    // Turns running status off, so every decoded message starts with its own status byte.
    snd_midi_event_no_status(decoder, 1);
    return std::make_unique<AlsaInput>(seq, decoder, wake, sink);
  }

  std::unique_ptr<MidiOutputPort> OpenOutput(int index) override {
    if (index < 0 || index >= int(FOutputs.size())) return nullptr;
    int port = -1;
    snd_seq_t* seq =
        OpenClientPort(SND_SEQ_OPEN_OUTPUT, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, &port);
    if (!seq) return nullptr;
    snd_midi_event_t* encoder = nullptr;
    const PortAddress& to = FOutputs[size_t(index)];
    if (snd_seq_connect_to(seq, port, to.FClient, to.FPort) < 0 || snd_midi_event_new(16, &encoder) < 0) {
      snd_seq_close(seq);
      return nullptr;
    }
    return std::make_unique<AlsaOutput>(seq, encoder, port);
  }

 private:
  // Inputs are the ports we can read from, outputs those we can write to;
  // the system client and ports hidden from export are left out.
  std::vector<TMidiPortInfo> List(bool inputs, std::vector<PortAddress>& addresses) {
    std::vector<TMidiPortInfo> ports;
    // Filled in step with the returned list, so position i in both means the same port. A new
    // listing therefore changes what an index opens.
    addresses.clear();
    snd_seq_t* seq = OpenSequencer(SND_SEQ_OPEN_DUPLEX);
    if (!seq) return ports;
    const int self = snd_seq_client_id(seq);
    const unsigned need = inputs ? (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)
                                 : (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The query returns the next client above the given number, so -1 starts at the first; the
    // port loop works the same way.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
      const int id = snd_seq_client_info_get_client(client);
      if (id == SND_SEQ_CLIENT_SYSTEM || id == self) continue;
      const std::string usb = UsbInterfaceName(snd_seq_client_info_get_card(client));
      snd_seq_port_info_set_client(port, id);
      snd_seq_port_info_set_port(port, -1);
      while (snd_seq_query_next_port(seq, port) >= 0) {
        const unsigned caps = snd_seq_port_info_get_capability(port);
        // Both capability bits are needed: a port that can be read but not subscribed to could not
        // be connected later.
        if ((caps & need) != need || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
        ports.push_back({snd_seq_port_info_get_name(port), usb});
        addresses.push_back({id, snd_seq_port_info_get_port(port)});
      }
    }
    snd_seq_close(seq);
    return ports;
  }

  std::vector<PortAddress> FInputs, FOutputs;
};

}  // namespace

// Opens and closes a client as a probe, so null tells the caller that there is no usable
// sequencer.
std::unique_ptr<MidiBackend> CreateAlsaMidiBackend() {
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return nullptr;
  snd_seq_close(seq);
  return std::make_unique<AlsaMidiBackend>();
}

}  // namespace platform
