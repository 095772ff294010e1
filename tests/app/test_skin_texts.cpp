// The texts of every shipped skin as a user sees them with a song playing:
// each is whole (inside the window with a blank pixel to its edge, and
// nothing drawn over it) and apart from every other (no pixel of one
// touches the other, and what lies between them is blank, not a picture);
// the title panel's numbers stand a word space from the labels beside
// them; and the file selector marks its cursor row with the bar on the
// row's last line, the separator's place in the other rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/SkinBench.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "player/audio/SongSession.h"

namespace {

using apptest::Bounds;
using apptest::Point;
using apptest::Rect;
using apptest::Show;
using apptest::SkinBench;
using Call = tolvtest::HostTextRecorder::Call;

// One text of a frame: the call, the pixels it inks when drawn alone and
// its halo (the pixels around them, diagonals too).
struct Text {
  Call call;
  std::set<Point> ink, halo;
  Rect box;
};

Text Measure(const Call& c) {
  Text t{c, SkinBench::TextInk(c), {}, {}};
  for (const auto& [x, y] : t.ink)
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx)
        if (!t.ink.count({x + dx, y + dy})) t.halo.insert({x + dx, y + dy});
  t.box = Bounds(t.ink);
  return t;
}

std::string Name(const Call& c) {
  std::string s = c.text;
  s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
  return "\"" + s + "\" at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
}

// The texts of one frame (a copy of the calls: measuring them records them
// again).
std::vector<Text> Measured(const std::vector<Call> calls) {
  std::vector<Text> texts;
  for (const Call& c : calls) {
    Text t = Measure(c);
    if (!t.ink.empty()) texts.push_back(std::move(t));
  }
  return texts;
}

// A corpus song loaded and played for a few seconds, so that its voices
// sound and its time and position have moved.
struct PlayingSong {
  CSongSession session;
  std::vector<int16_t> block;
  bool loaded = false;

  explicit PlayingSong(const std::string& settings) {
    std::string path = tolvtest::CorpusDir();
    path += "/it/gd-ite.it";
    loaded = session.Load(settings.c_str(), path.c_str(), 1, 1.0);
    if (!loaded) return;
    std::vector<int32_t> mix(4096 * 2);
    block.resize(4096 * 2);
    for (int32_t i = 0; i < 40; ++i) session.Render(mix.data(), block.data(), 4096);
  }
};

struct Shot {
  const char* skin;
  const char* keys;  // pressed before the picture is taken
};

// The pixels a piece draws between two of its texts on purpose: the song
// status viewer's wait bar, in the row between a channel's wait and its
// rate (as wide as the wait, at most 42 pixels, ending under the wait's
// last digit).
std::set<Point> DrawnBetweenOnPurpose(SkinBench& s) {
  std::set<Point> out;
  for (const apptest::Piece& p : s.Pieces()) {
    if (p.what != "default Status Viewer") continue;
    for (int32_t row = p.r.y + 5; row < p.r.y + p.r.h; row += 16)
      for (int32_t x = p.r.x + 260; x <= p.r.x + 301; ++x) out.insert({x, row});
  }
  return out;
}

class SkinTexts : public ::testing::TestWithParam<Shot> {};

TEST_P(SkinTexts, EveryTextIsWholeAndApart) {
  tolvtest::HostTextRecorder recorder;
  SkinBench s(GetParam().skin);
  ASSERT_TRUE(s.loaded);
  PlayingSong song(s.dir + "/tolv.ini");
  ASSERT_TRUE(song.loaded);
  s.h.player.song = song.session.Song();
  s.h.player.playing = true;
  s.h.player.playingBlock = song.block;
  for (const char* k = GetParam().keys; *k; ++k) s.h.Key(*k);
  // A message on the status line, as after a file that does not load.
  const CallBackTable& table = HostCallBacks();
  if (CDemoInstance* status = table.FindDemo("@STATUSMESSAGE", 0))
    table.SendDemoMessage(status, DemoMsgStatusMessage, intptr_t("Load Song Error!"), 0);
  // More than a second goes by: the frame-rate meter shows its date line.
  for (int32_t i = 0; i < 8; ++i) s.h.Frame(300);
  recorder.Clear();
  s.h.Frame(300);
  const std::vector<Call> calls = recorder.calls;
  const std::vector<uint8_t> picture = s.h.output.Picture();
  const int32_t w = s.h.output.Width(), h = s.h.output.Height();
  auto shown = [&](const Point& p) { return picture[size_t(p.second) * size_t(w) + size_t(p.first)]; };
  const std::vector<Text> texts = Measured(calls);
  ASSERT_FALSE(texts.empty());

  // Whole: inside the window with a blank pixel to its edge, and every
  // pixel shown as the text drew it.
  const Rect inner{1, 1, w - 2, h - 2};
  std::vector<const Text*> inside;
  for (const Text& t : texts) {
    EXPECT_TRUE(t.box.Inside(inner)) << Name(t.call) << " inks " << Show(t.box) << ", at the window's edge";
    if (!t.box.Inside(inner)) continue;
    inside.push_back(&t);
    SkinBench::TextInk(t.call);
    int32_t covered = 0;
    for (const auto& [x, y] : t.ink) covered += shown({x, y}) != ::Frame.pixels[::Frame.Rows()[y] + x];
    EXPECT_EQ(covered, 0) << Name(t.call) << ": " << covered << " of its pixels are drawn over";
  }
  // Apart: neither inks the other's pixels or their halo, and the pixels
  // both halos share are blank.
  const std::set<Point> onPurpose = DrawnBetweenOnPurpose(s);
  for (size_t i = 0; i < inside.size(); ++i)
    for (size_t j = i + 1; j < inside.size(); ++j) {
      const Text& a = *inside[i];
      const Text& b = *inside[j];
      int32_t touching = 0, filled = 0;
      for (const Point& p : b.ink) touching += int32_t(a.ink.count(p) + a.halo.count(p));
      for (const Point& p : b.halo)
        if (a.halo.count(p) && !onPurpose.count(p)) filled += shown(p) != 0;
      EXPECT_EQ(touching, 0) << Name(a.call) << " and " << Name(b.call) << " touch";
      EXPECT_EQ(filled, 0) << Name(a.call) << " and " << Name(b.call) << ": " << filled
                           << " pixels between them are not blank";
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, SkinTexts,
                         ::testing::Values(Shot{"startup.skin", ""}, Shot{"startup.skin", "F"},
                                           Shot{"analyser.skin", ""}, Shot{"pattern.skin", ""},
                                           Shot{"trackview.skin", "1"}, Shot{"trackview.skin", "2"},
                                           Shot{"trackview.skin", "3"}, Shot{"tunnel.skin", ""},
                                           Shot{"water.skin", ""}),
                         [](const ::testing::TestParamInfo<Shot>& info) {
                           std::string name = info.param.skin;
                           name = name.substr(0, name.find('.'));
                           for (const char* k = info.param.keys; *k; ++k) name += std::string("_") + *k;
                           return name;
                         });

// The start-up skin's instance of the class with this title.
CDemoInstance* Find(SkinBench& s, const std::string& title) {
  for (const apptest::Piece& p : s.Pieces())
    if (p.what == title) return p.instance;
  return nullptr;
}

// In the 3 x 6 font a space between two words leaves five blank columns:
// one after the glyph, four of the space.
constexpr int32_t WordSpace = 5;

TEST(SkinTitlePanel, NumbersStandAWordSpaceFromTheirLabels) {
  const struct {
    int32_t tempo, transpose, voices, speed;
  } cases[] = {{125, 0, 10, 6}, {255, -99, 100, 255}, {40, 12, 1, 1}, {99, 7, 64, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE("tempo " + std::to_string(c.tempo) + ", transpose " + std::to_string(c.transpose) + ", " +
                 std::to_string(c.voices) + " voices, speed " + std::to_string(c.speed));
    tolvtest::HostTextRecorder recorder;
    SkinBench s("startup.skin");
    ASSERT_TRUE(s.loaded);
    CSong song;
    ASSERT_EQ(song.Create(1, 1, 128, 1, 2, 0), 0);
    song.tempo = c.tempo;
    song.tempoBase = 480;
    song.transpose = c.transpose;
    song.speed = c.speed;
    for (int32_t i = 0; i < c.voices; ++i) song.voices[i].state = 2;
    s.h.player.song = &song;
    CDemoInstance* panel = Find(s, "default tol title");
    ASSERT_NE(panel, nullptr);
    s.h.Frame();
    recorder.Clear();
    const std::vector<Point> drawn = s.Inked(panel);
    const std::vector<Text> texts = Measured(recorder.calls);
    recorder.Clear();
    ASSERT_GE(texts.size(), 6u);
    for (const Text& t : texts) {
      // What else the panel inks on the text's rows within a word space of it.
      int32_t near = 0;
      for (const auto& [x, y] : drawn)
        if (!t.ink.count({x, y}) && y >= t.box.y - 1 && y <= t.box.y + t.box.h && x >= t.box.x - WordSpace &&
            x < t.box.x + t.box.w + WordSpace)
          ++near;
      EXPECT_EQ(near, 0) << Name(t.call) << " (" << Show(t.box) << ") has " << near
                         << " pixels of another text or label within a word space";
    }
    s.h.player.song = nullptr;
  }
}

TEST(SkinFileSelector, TheCursorRowIsTheBarOnItsLastLine) {
  tolvtest::HostTextRecorder recorder;
  SkinBench s("startup.skin");
  ASSERT_TRUE(s.loaded);
  CDemoInstance* selector = s.h.manager.FileSelector();
  ASSERT_NE(selector, nullptr);
  for (int32_t cursor = 0; cursor < 3; ++cursor) {
    SCOPED_TRACE("cursor on row " + std::to_string(cursor));
    if (cursor > 0) s.h.Key(VK_DOWN);
    s.h.Frame();
    recorder.Clear();
    const std::vector<Point> drawn = s.Inked(selector);
    std::set<Point> textInk;
    for (const Text& t : Measured(recorder.calls)) textInk.insert(t.ink.begin(), t.ink.end());
    recorder.Clear();
    s.Inked(selector);
    const std::set<Point> inked(drawn.begin(), drawn.end());
    const int32_t x = selector->x, width = selector->width;
    for (int32_t row = 0; row < 5; ++row) {
      // Line 11 of the row: the bar over all but the scrollbar's column,
      // or the separator of dots every other pixel; a title's descender
      // may stand on it.
      const int32_t line = selector->y + 8 + 12 * row + 11;
      int32_t wrong = 0, first = -1;
      for (int32_t i = 0; i < width - 9; ++i) {
        if (textInk.count({x + i, line})) continue;
        const uint8_t expected = row == cursor ? 26 : (i < (width - 9) / 4 * 4 && i % 2 == 0 ? 22 : 0);
        if (::Frame.pixels[::Frame.Rows()[line] + x + i] != expected && wrong++ == 0) first = x + i;
      }
      EXPECT_EQ(wrong, 0) << "row " << row << ", line " << line << ": " << wrong
                          << " pixels are not the bar or the separator, the first at x " << first;
      // The rest of the row is what its texts ink: no other mark.
      int32_t marks = 0;
      for (int32_t r = line - 11; r < line; ++r)
        for (int32_t i = 0; i < width - 9; ++i)
          marks += inked.count({x + i, r}) && !textInk.count({x + i, r});
      EXPECT_EQ(marks, 0) << "row " << row << " has " << marks << " pixels besides its texts";
    }
  }
}

}  // namespace
