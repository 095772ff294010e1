// fake-mdxdrv: a stand-in MDX driver for the tests (never shipped). It opens
// the driver's window and shared block, logs its arguments and every
// command, and answers status queries as the song file scripts it: after
// the title line, one directive per line.
//
//   block BYTES        size of the shared block (default 4096)
//   hold-lock          the lock word stays held (0) from the start
//   bump-sequence      the sequence word changes with every request
//   no-answer          requests are never answered
//   slow-ok MS         "close" is answered after MS milliseconds
//   load-reply A B     the first two words of the answer to a load (3 1)
//   query [status=N] [count=N] [statussize=N] [recordsize=N] [noend]
//         [tokens=A,B,...]   the answer to the next status query; tokens
//                            come before the status token
//   ch I [note=] [keycode=] [pcm=] [fm=] [freq=] [fine=] [pan=] [keyon=]
//        [counter=] [wait=] [tone=] [stream=] [kind=]
//                      channel record I of the last query
//   end                after the queries the song has ended (status -1);
//                      without it the last query repeats
//
// A load command reads the new song's script: its queries, end, slow-ok
// and load-reply (the answer to this load) replace the old ones.
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "DriverSharedBlock.h"
#include "FakeDriver.h"
#include "platform/driver/DriverBlock.h"

namespace {

struct Query {
  int32_t status = 0;
  int64_t count = -1;  // -1: one past the highest record
  int64_t statusSize = sizeof(MdxDriverStatus);
  int64_t recordSize = sizeof(MdxDriverChannel);
  bool noEnd = false;
  std::vector<int32_t> tokens;
  std::map<int, MdxDriverChannel> records;
};

struct Script {
  size_t block = 4096;
  bool holdLock = false, bumpSequence = false, noAnswer = false;
  int slowOkMs = 0;
  int32_t loadReply[2] = {DriverCmdLoad, 1};
  std::vector<Query> queries;
  bool end = false;
};

int64_t Number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 0); }

void SetField(MdxDriverChannel& r, const std::string& key, int32_t v) {
  static const std::map<std::string, int32_t MdxDriverChannel::*> fields = {
      {"note", &MdxDriverChannel::note},
      {"keycode", &MdxDriverChannel::keyCode},
      {"pcm", &MdxDriverChannel::pcmVolume},
      {"fm", &MdxDriverChannel::fmLevel},
      {"freq", &MdxDriverChannel::frequency},
      {"fine", &MdxDriverChannel::fine},
      {"pan", &MdxDriverChannel::voicePan},
      {"keyon", &MdxDriverChannel::keyOn},
      {"counter", &MdxDriverChannel::keyOnCounter},
      {"wait", &MdxDriverChannel::channelWait},
      {"tone", &MdxDriverChannel::tone},
      {"stream", &MdxDriverChannel::channelStream},
      {"kind", &MdxDriverChannel::kind}};
  auto it = fields.find(key);
  if (it != fields.end()) r.*(it->second) = v;
}

Script ReadScript(const std::string& path) {
  Script s;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);  // the title
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string what;
    words >> what;
    std::string a, b;
    if (what == "block" && words >> a) s.block = size_t(Number(a));
    if (what == "hold-lock") s.holdLock = true;
    if (what == "bump-sequence") s.bumpSequence = true;
    if (what == "no-answer") s.noAnswer = true;
    if (what == "slow-ok" && words >> a) s.slowOkMs = int(Number(a));
    if (what == "load-reply" && words >> a >> b) {
      s.loadReply[0] = int32_t(Number(a));
      s.loadReply[1] = int32_t(Number(b));
    }
    if (what == "end") s.end = true;
    if (what == "query") {
      Query q;
      for (std::string w; words >> w;) {
        const size_t eq = w.find('=');
        const std::string key = w.substr(0, eq), value = eq == std::string::npos ? "" : w.substr(eq + 1);
        if (key == "status") q.status = int32_t(Number(value));
        if (key == "count") q.count = Number(value);
        if (key == "statussize") q.statusSize = Number(value);
        if (key == "recordsize") q.recordSize = Number(value);
        if (key == "noend") q.noEnd = true;
        if (key == "tokens") {
          std::istringstream list(value);
          for (std::string t; std::getline(list, t, ',');) q.tokens.push_back(int32_t(Number(t)));
        }
      }
      s.queries.push_back(q);
    }
    if (what == "ch" && !s.queries.empty() && words >> a) {
      MdxDriverChannel& r = s.queries.back().records[int(Number(a))];
      for (std::string w; words >> w;) {
        const size_t eq = w.find('=');
        if (eq != std::string::npos) SetField(r, w.substr(0, eq), int32_t(Number(w.substr(eq + 1))));
      }
    }
  }
  return s;
}

class Driver {
 public:
  Driver(DriverBlockHost& block, Script script) : block_(block), script_(std::move(script)) {}

  std::atomic_ref<int32_t> Word(size_t at) {
    return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(block_.Data() + at));
  }
  void Put(size_t at, int32_t v) {
    if (at + 4 <= block_.Size()) std::memcpy(block_.Data() + at, &v, 4);
  }
  int32_t Get(size_t at) {
    int32_t v = 0;
    if (at + 4 <= block_.Size()) std::memcpy(&v, block_.Data() + at, 4);
    return v;
  }

  // Answers a request that is waiting; false when there is none.
  bool Serve() {
    if (Word(DriverBlock::Request).load(std::memory_order_acquire) != DriverClientId) return false;
    if (script_.bumpSequence) Word(DriverBlock::Sequence).fetch_add(1);
    const int32_t command = Get(DriverBlock::Command);
    if (command == DriverCmdLoad) {
      const char* from = reinterpret_cast<const char*>(block_.Data() + DriverBlock::Argument1);
      const std::string path(from, strnlen(from, block_.Size() - DriverBlock::Argument1));
      fake::Log("load " + path);
      Script next = ReadScript(path);
      script_.queries = next.queries;
      script_.end = next.end;
      script_.slowOkMs = next.slowOkMs;
      script_.loadReply[0] = next.loadReply[0];
      script_.loadReply[1] = next.loadReply[1];
      next_ = 0;
      Put(DriverBlock::Command, script_.loadReply[0]);
      Put(DriverBlock::Argument1, script_.loadReply[1]);
    } else if (command == DriverCmdLoadAck) {
      fake::Log("ack");
      Put(DriverBlock::Command, DriverTokenEnd);
    } else if (command == DriverCmdStatus) {
      fake::Log("status");
      WriteStatus();
    } else {
      fake::Log("command " + std::to_string(command) + " " + std::to_string(Get(DriverBlock::Argument1)) +
                " " + std::to_string(Get(DriverBlock::Argument2)));
      Put(DriverBlock::Command, DriverTokenEnd);
    }
    // Unanswered requests are marked seen so that they are served once.
    Word(DriverBlock::Request).store(script_.noAnswer ? 99 : -DriverClientId, std::memory_order_release);
    return true;
  }
  int SlowOkMs() const { return script_.slowOkMs; }

 private:
  void WriteStatus() {
    Query q;
    if (next_ < script_.queries.size()) {
      q = script_.queries[next_++];
    } else if (script_.end) {
      q.status = -1;
    } else if (!script_.queries.empty()) {
      q = script_.queries.back();
    }
    int64_t count = q.count;
    if (count < 0) count = q.records.empty() ? 0 : q.records.rbegin()->first + 1;
    size_t at = DriverBlock::Command;
    for (int32_t t : q.tokens) Put(at, t), at += 4;
    Put(at, DriverTokenStatus), Put(at + 4, 0), Put(at + 8, 0);
    at += 12;
    Put(at, int32_t(q.statusSize)), Put(at + 4, int32_t(q.recordSize)), Put(at + 8, int32_t(count));
    if (q.statusSize >= 32) Put(at + 28, q.status);
    // A status block that cannot be stepped over ends what is written.
    if (q.statusSize < 12 || size_t(q.statusSize) > block_.Size() - at) return;
    {
      at += size_t(q.statusSize);
      for (int64_t i = 0; i < count && q.recordSize >= 0 && at + size_t(q.recordSize) <= block_.Size(); ++i) {
        MdxDriverChannel r = {};
        if (auto it = q.records.find(int(i)); it != q.records.end()) r = it->second;
        std::memcpy(block_.Data() + at, &r, std::min<size_t>(size_t(q.recordSize), sizeof r));
        at += size_t(q.recordSize);
      }
    }
    if (q.noEnd) {
      for (; at + 4 <= block_.Size(); at += 4) Put(at, 1);
    } else {
      Put(at, DriverTokenEnd);
    }
  }

  DriverBlockHost& block_;
  Script script_;
  size_t next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  fake::LogStart(argc, argv);
  Script script = argc > 1 ? ReadScript(argv[1]) : Script{};
  // The block first: a client that sees the window finds the block.
  DriverBlockHost block;
  if (!block.Create(DriverBlockName, script.block)) {
    fake::Log("no block");
    return 1;
  }
  if (script.holdLock) std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(block.Data())).store(0);
  DriverWindowHost window;
  if (!window.Create(MdxDriverWindowClass)) {
    fake::Log("no window");
    return 1;
  }
  Driver driver(block, std::move(script));
  const auto until = fake::Clock::now() + std::chrono::milliseconds(fake::LimitMs());
  while (fake::Clock::now() < until) {
    if (driver.Serve()) continue;
    if (fake::ServeWindow(window, 1, driver.SlowOkMs())) break;
  }
  window.Remove();
  block.Remove();
  fake::Log("exit");
  return 0;
}
