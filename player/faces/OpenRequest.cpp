/*
 * Builds open requests. File and Member fill in the kind, the names and the format id. Named
 * chooses between them by whether the path begins with '\n'.
 */
#include "player/faces/OpenRequest.h"

#include <utility>

#include "player/archive/Archiver.h"

OpenRequest OpenRequest::File(std::string path, int32_t formatId) {
  OpenRequest request;
  request.kind = OpenKind::File;
  request.path = std::move(path);
  request.formatId = formatId;
  return request;
}

OpenRequest OpenRequest::Member(std::string archive, std::string member, int32_t formatId) {
  OpenRequest request;
  request.kind = OpenKind::ArchiveMember;
  request.path = std::move(archive);
  request.member = std::move(member);
  request.formatId = formatId;
  return request;
}

OpenRequest OpenRequest::Named(const char* path, int32_t formatId) {
  // A null path gives a File request with an empty path.
  if (!path || path[0] != '\n') return File(path ? path : "", formatId);
  std::string archive, member;
  SplitMemberPath(path, archive, member);
  return Member(std::move(archive), std::move(member), formatId);
}
