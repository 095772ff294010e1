#pragma once
// Binding a plug-in library at run time, the one way every kind of library
// (loader, demo, effect, voice renderer, archiver) is bound: opened through
// a library layer (the module cache is one, counting users), its entry record read
// through GetInfo and refused by the record's first word when the library is
// of another kind, and named entries bound into the host's own typed fields,
// which are cleared again when the library is let go.
//
// A binding is a short-lived view of its owner's handle field: it closes
// nothing when it goes, so the owner keeps the library it accepted and binds
// a new view to let it go.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

#include "PluginEntry.h"
#include "platform/library/DynamicLibrary.h"

// One named entry of a library and the host's field it is bound into. Made
// from the field itself, so the entry is stored as the field's own type.
class LibraryEntry {
 public:
  enum Need { Optional, Required };

  template <typename Fn>
  LibraryEntry(const char* name, Fn*& field, Need need = Optional)
      : name_(name), field_(&field), store_(&StoreAs<Fn>), need_(need) {
    static_assert(std::is_function_v<Fn>, "entries are bound into function pointers");
  }

  const char* Name() const { return name_; }
  bool IsRequired() const { return need_ == Required; }
  // Sets the field to the entry at address (null clears it); true when set.
  bool Store(void* address) const { return store_(field_, address); }

 private:
  template <typename Fn>
  static bool StoreAs(void* field, void* address) {
    Fn*& entry = *static_cast<Fn**>(field);
    entry = reinterpret_cast<Fn*>(address);
    return entry != nullptr;
  }

  const char* name_;
  void* field_;
  bool (*store_)(void* field, void* address);
  Need need_;
};

// GetInfo, the entry every plug-in library has, into the host's field.
inline LibraryEntry PluginInfoEntry(PluginGetInfoFn& getInfo) { return {"GetInfo", getInfo}; }

class LibraryBinding {
 public:
  // module: the owner's field that holds the library (empty before Open).
  // Opened and closed through libraries.
  LibraryBinding(ModuleHandle& module, IDynamicLibraries& libraries)
      : module_(module), libraries_(libraries) {}
  LibraryBinding(const LibraryBinding&) = delete;
  LibraryBinding& operator=(const LibraryBinding&) = delete;

  // Opens the library path names into the handle field; false when it
  // cannot be opened (the field stays empty).
  bool Open(const char* path);
  // Binds each entry (looked up as prefix followed by its name) into its
  // field; true when every required one was found. Close clears them.
  bool Bind(std::span<const LibraryEntry> entries, const char* prefix = "");
  // GetInfo(0) through getInfo (a bound entry; null for none) when the
  // record's first word is one of words. Otherwise null, nothing more of
  // the record read, and the library let go (Close).
  const void* ReadRecord(PluginGetInfoFn getInfo, std::initializer_list<int32_t> words);
  // The same through a GetInfo bound here, for an owner that keeps none.
  const void* ReadRecord(std::initializer_list<int32_t> words);
  // Clears the fields bound here and those of entries (the owner's table
  // when it binds a new view to let the library go), then lets the library
  // go and empties the handle field.
  void Close(std::span<const LibraryEntry> entries = {});

 private:
  void* Symbol(const char* name) const;

  ModuleHandle& module_;
  IDynamicLibraries& libraries_;
  std::vector<LibraryEntry> bound_;
  PluginGetInfoFn getInfo_ = nullptr;  // ReadRecord's own
};
