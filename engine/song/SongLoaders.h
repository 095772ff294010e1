#pragma once
// What a song asks of the loader registry it is attached to. The registry
// itself lives above the engine (loading/CLoaderList) and implements this;
// the engine knows only this contract.
#include <cstdint>

class CSong;
class CSoundDevice;
struct SongRecord;
struct LoaderFileInfo;
struct SongLoadReport;

class ISongLoaders {
 public:
  // True when the registry's active streaming loader serves song.
  virtual bool HasActiveFor(const CSong* song) = 0;
  // Steps the active streaming loader of song (LoaderMsgRender with the live
  // device); -1 when song has none.
  virtual int32_t RenderActive(const CSong* song, CSoundDevice* liveDevice, int32_t frames) = 0;
  // Sends a message to the active streaming loader of song; 0 when none.
  virtual int32_t SendActive(const CSong* song, int32_t message, intptr_t a, intptr_t b) = 0;
  // Every loader's "*.<extensions>;", cut to size bytes with its terminator.
  virtual char* GetFileFilter(char* buffer, int32_t size) = 0;
  // Loader i's extension list, null for a bad index.
  virtual const char* GetExtensions(int32_t i) = 0;
  // Loader i's format id, 1 when none.
  virtual int32_t GetFormat(int32_t i) = 0;
  // 1 at the first loader that takes the header (filling info), else 0.
  virtual int32_t ProbeFile(const uint8_t* header, LoaderFileInfo* info) = 0;
  // The report of the load that fills song right now (engine/song/SongLoadReport.h);
  // null while no load of that song runs.
  virtual SongLoadReport* LoadReportFor(const CSong* song) = 0;

 protected:
  ~ISongLoaders() = default;
};

// Marks the calling thread as inside song's streaming-loader render for the
// scope's life: device calls made from there must not wait for the block in
// progress, which is their caller's.
class CLoaderRenderScope {
 public:
  explicit CLoaderRenderScope(SongRecord* song);
  ~CLoaderRenderScope();
  CLoaderRenderScope(const CLoaderRenderScope&) = delete;
  CLoaderRenderScope& operator=(const CLoaderRenderScope&) = delete;
  // The song whose loader render this thread is inside, or null.
  static SongRecord* Current();

 private:
  SongRecord* outer;
};
