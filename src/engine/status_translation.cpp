// The fixed tables from port and builder statuses to result codes, searched in
// order; a status in no row is PRNCFG_ERR_PORT_CLOSED.
#include "engine/status_translation.h"

namespace prncfg {
namespace {

// One row: the statuses first..last, inclusive.
template <typename Status>
struct Translation {
  Status first;
  Status last;
  ResultCode result;
};

constexpr Translation<PortStatus> kPortStatuses[] = {
    {PRNCFG_PORT_OK, PRNCFG_PORT_OK, PRNCFG_OK},
    {PRNCFG_PORT_NOT_OPEN, PRNCFG_PORT_NOT_OPEN, PRNCFG_ERR_PORT_CLOSED},
    {PRNCFG_PORT_IO_ERROR, PRNCFG_PORT_DISCONNECTED, PRNCFG_ERR_PORT},
    {PRNCFG_PORT_NO_DATA, PRNCFG_PORT_NO_DATA, PRNCFG_ERR_NO_RESPONSE},
    {PRNCFG_PORT_NO_MEMORY, PRNCFG_PORT_NO_MEMORY, PRNCFG_ERR_MEMORY},
    // Busy among them.
    {PRNCFG_PORT_REFUSED_FIRST, PRNCFG_PORT_REFUSED_LAST, PRNCFG_ERR_PRINTER},
};

// Every status value has its row, also those that no encoder returns today.
constexpr Translation<BuildStatus> kBuildStatuses[] = {
    {BUILD_OK, BUILD_OK, PRNCFG_OK},
    {BUILD_BAD_ARGUMENT, BUILD_BAD_ARGUMENT, PRNCFG_ERR_NOT_BUILT},
    {2, 2, PRNCFG_ERR_MEMORY},
    {BUILD_BUFFER_TOO_SMALL, BUILD_BUFFER_TOO_SMALL, PRNCFG_ERR_BUFFER_TOO_SMALL},
    {BUILD_UNSUPPORTED, BUILD_UNSUPPORTED, PRNCFG_ERR_UNSUPPORTED},
    {5, 5, PRNCFG_ERR_BUILD_RESERVED},
    {BUILD_REPLY_INVALID, BUILD_REPLY_INVALID, PRNCFG_ERR_BAD_RESPONSE},
    {7, 7, PRNCFG_ERR_NO_SWITCH_LENGTH},
    {BUILD_TOO_MANY_RECORDS, BUILD_TOO_MANY_RECORDS, PRNCFG_ERR_TOO_MANY_RECORDS},
    {9, 9, PRNCFG_ERR_PRINTER},
};

template <typename Status, std::size_t N>
ResultCode Translate(const Translation<Status> (&table)[N], Status status) {
  for (const auto& row : table) {
    if (row.first <= status && status <= row.last) return row.result;
  }
  return PRNCFG_ERR_PORT_CLOSED;
}

}  // namespace

ResultCode MapPortStatus(PortStatus status) { return Translate(kPortStatuses, status); }

ResultCode MapBuildStatus(BuildStatus status) { return Translate(kBuildStatuses, status); }

}  // namespace prncfg
