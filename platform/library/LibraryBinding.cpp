/*
 * Opens a library through a library layer into its owner's handle field and binds named entries
 * into the owner's function-pointer fields, recording each one so that Close can clear them before
 * the library is let go.
 */
#include "platform/library/LibraryBinding.h"

#include <algorithm>
#include <string>

bool LibraryBinding::Open(const char* path) {
  module_ = libraries_.Open(path);
  return module_ != nullptr;
}

void* LibraryBinding::Symbol(const char* name) const {
  if (module_ == nullptr) return nullptr;
  return libraries_.Symbol(module_, name);
}

bool LibraryBinding::Bind(std::span<const LibraryEntry> entries, const char* prefix) {
  bool complete = true;
  std::string name;
  for (const LibraryEntry& entry : entries) {
    name = prefix;
    name += entry.Name();
    // Each entry is recorded even when it is not found, so Close clears it too; with prefix "Fx",
    // an entry named Init is looked up as FxInit.
    if (!entry.Store(Symbol(name.c_str())) && entry.IsRequired()) complete = false;
    bound_.push_back(entry);
  }
  return complete;
}

const void* LibraryBinding::ReadRecord(PluginGetInfoFn getInfo, std::initializer_list<int32_t> words) {
  const void* record = getInfo ? getInfo(0) : nullptr;
  if (std::find(words.begin(), words.end(), PluginRecordWord(record)) != words.end()) return record;
  Close();
  return nullptr;
}

const void* LibraryBinding::ReadRecord(std::initializer_list<int32_t> words) {
  const LibraryEntry entries[] = {PluginInfoEntry(getInfo_)};
  Bind(entries);
  return ReadRecord(getInfo_, words);
}

void LibraryBinding::Close(std::span<const LibraryEntry> entries) {
  // The fields are cleared before the library is closed, so none is left pointing into an unloaded
  // library.
  for (const LibraryEntry& entry : bound_) entry.Store(nullptr);
  for (const LibraryEntry& entry : entries) entry.Store(nullptr);
  bound_.clear();
  if (module_ != nullptr) libraries_.Close(module_);
  module_ = nullptr;
}
