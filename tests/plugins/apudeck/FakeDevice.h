/*
 * Records each device call as one text line in `calls`, made of the call's name and its arguments
 * joined by commas, and returns 0 for every logged call. SetTitle keeps the text, turning null
 * into an empty string, and returns 1. AddSample stores a copy of the descriptor, its PCM and its
 * program in three parallel vectors. With picks lines by prefix, and Clear empties only `calls`,
 * leaving the samples and title.
 */
#pragma once
// A device that records the calls the SPC player makes, as text lines, and
// answers as the live device would without a song behind it.
#include <string>
#include <vector>

#include "SampleDesc.h"
#include "support/NeutralDevice.h"

namespace apudeck::test {

class FakeDevice final : public tolvtest::NeutralDevice {
 public:
  std::vector<std::string> calls;
  std::vector<SampleDesc> samples;               // AddSample records (data not kept)
  std::vector<std::vector<int16_t>> sampleData;  // their PCM
  std::vector<int> samplePrograms;
  std::string title;

  int32_t KeyOn(int32_t ch, int32_t note, int32_t volume) override {
    return Log("KeyOn " + Args({ch, note, volume}));
  }
  int32_t SetPitch(int32_t ch, int32_t pitch) override { return Log("SetPitch " + Args({ch, pitch})); }
  int32_t SetVolumeLR(int32_t ch, int32_t l, int32_t r) override {
    return Log("SetVolumeLR " + Args({ch, l, r}));
  }
  int32_t SetInstrument(int32_t ch, int32_t program) override {
    return Log("SetInstrument " + Args({ch, program}));
  }
  int32_t KeyOff(int32_t ch, int32_t note) override { return Log("KeyOff " + Args({ch, note})); }
  int32_t NoteCut(int32_t ch, int32_t note) override { return Log("NoteCut " + Args({ch, note})); }
  int32_t CreateSong(int32_t s, int32_t i, int32_t v, int32_t c, int32_t t, int32_t x) override {
    return Log("CreateSong " + Args({s, i, v, c, t, x}));
  }
  int32_t SetPolyphony(int32_t ch, int32_t n) override { return Log("SetPolyphony " + Args({ch, n})); }
  int32_t SetTitle(const char* text) override {
    title = text ? text : "";
    Log("SetTitle");
    return 1;
  }
  int32_t AddSample(int32_t program, const SampleDesc* desc) override {
    samples.push_back(*desc);
    const int16_t* d = static_cast<const int16_t*>(desc->data);
    // Reads desc->length int16 values from desc->data, so the copy stays valid after the caller's
    // buffer is freed or reused; desc must not be null.
    sampleData.emplace_back(d, d + desc->length);
    samplePrograms.push_back(program);
    return Log("AddSample " + std::to_string(program));
  }

  // The calls that start with `prefix`.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  void Clear() { calls.clear(); }

 private:
  static std::string Args(std::initializer_list<int32_t> values) {
    std::string s;
    // Args({1, 60, 100}) gives "1,60,100"; an empty list gives "".
    for (int32_t v : values) s += (s.empty() ? "" : ",") + std::to_string(v);
    return s;
  }
  int32_t Log(std::string line) {
    calls.push_back(std::move(line));
    return 0;
  }
};

}  // namespace apudeck::test
