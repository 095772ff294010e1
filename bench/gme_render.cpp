// tolv-gme-render SONG SECONDS OUT.wav: the benchmark's libgme side. Plays
// track 0 of SONG with Debian's libgme for SECONDS seconds (silence is not
// skipped and nothing fades) into a 16-bit stereo 44100 Hz WAVE file, as
// tolv-render writes one, so that the two programs do the same work.
#include <gme/gme.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRate = 44100;

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tolv-gme-render SONG SECONDS OUT.wav\n");
    return 2;
  }
  const double seconds = std::atof(argv[2]);
  if (!(seconds > 0 && seconds < 86400)) {
    std::fprintf(stderr, "tolv-gme-render: bad length %s\n", argv[2]);
    return 2;
  }
  Music_Emu* emu = nullptr;
  if (gme_err_t err = gme_open_file(argv[1], &emu, kRate)) {
    std::fprintf(stderr, "tolv-gme-render: %s: %s\n", argv[1], err);
    return 1;
  }
  gme_ignore_silence(emu, 1);
  if (gme_err_t err = gme_start_track(emu, 0)) {
    std::fprintf(stderr, "tolv-gme-render: %s\n", err);
    gme_delete(emu);
    return 1;
  }
  FILE* out = std::fopen(argv[3], "wb");
  if (!out) {
    std::perror(argv[3]);
    gme_delete(emu);
    return 1;
  }
  const uint32_t frames = uint32_t(seconds * kRate);
  std::vector<uint8_t> header;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  Put32(header, 36 + frames * 4);
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(header, 16);
  Put16(header, 1);
  Put16(header, 2);
  Put32(header, kRate);
  Put32(header, kRate * 4);
  Put16(header, 4);
  Put16(header, 16);
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  Put32(header, frames * 4);
  bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
  std::vector<short> buffer(2 * 4096);
  for (uint32_t done = 0; ok && done < frames;) {
    const uint32_t n = std::min<uint32_t>(4096, frames - done);
    if (gme_err_t err = gme_play(emu, int(2 * n), buffer.data())) {
      std::fprintf(stderr, "tolv-gme-render: %s\n", err);
      ok = false;
      break;
    }
    ok = std::fwrite(buffer.data(), 4, n, out) == n;
    done += n;
  }
  ok = std::fclose(out) == 0 && ok;
  gme_delete(emu);
  return ok ? 0 : 1;
}
