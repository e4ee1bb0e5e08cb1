// The fixed tables from port and builder statuses to result codes, searched in
// order; a status without a row is PRNCFG_ERR_PORT_CLOSED.
#include "engine/status_translation.h"

namespace prncfg {
namespace {

template <typename Status>
struct Translation {
  Status status;
  ResultCode result;
};

constexpr Translation<PortStatus> kPortStatuses[] = {
    {0x00000000, PRNCFG_OK},
    {0x80000000, PRNCFG_ERR_PORT_CLOSED},
    {0x80000001, PRNCFG_ERR_PORT},
    {0x80000002, PRNCFG_ERR_PORT},
    {0x80000003, PRNCFG_ERR_NO_RESPONSE},
    {0x80000004, PRNCFG_ERR_MEMORY},
    {0x80000005, PRNCFG_ERR_PRINTER},
    {0x80000006, PRNCFG_ERR_PRINTER},
    {0x80000007, PRNCFG_ERR_PRINTER},
    {0x80000008, PRNCFG_ERR_PRINTER},
    {0x80000009, PRNCFG_ERR_PRINTER},
    {0x8000000A, PRNCFG_ERR_PRINTER},
};

constexpr Translation<BuildStatus> kBuildStatuses[] = {
    {0, PRNCFG_OK},
    {1, PRNCFG_ERR_NOT_BUILT},
    {2, PRNCFG_ERR_MEMORY},
    {3, PRNCFG_ERR_BUFFER_TOO_SMALL},
    {4, PRNCFG_ERR_UNSUPPORTED},
    {5, PRNCFG_ERR_BUILD_RESERVED},
    {6, PRNCFG_ERR_BAD_RESPONSE},
    {7, PRNCFG_ERR_NO_SWITCH_LENGTH},
    {8, PRNCFG_ERR_TOO_MANY_RECORDS},
    {9, PRNCFG_ERR_PRINTER},
};

template <typename Status, std::size_t N>
ResultCode Translate(const Translation<Status> (&table)[N], Status status) {
  for (const auto& row : table) {
    if (row.status == status) return row.result;
  }
  return PRNCFG_ERR_PORT_CLOSED;
}

}  // namespace

ResultCode MapPortStatus(PortStatus status) { return Translate(kPortStatuses, status); }

ResultCode MapBuildStatus(BuildStatus status) { return Translate(kBuildStatuses, status); }

}  // namespace prncfg
