/**
 * @file prncfg_port.h
 * @brief Ready ports for libprncfg. One call opens a printer's port by URI
 * and gives the PortInterface record that Initialize() takes, with the read
 * timing a printer needs (a first-byte wait, a quiet gap, the end of a reply
 * on its closing NUL, busy on a full buffer, a peer that hangs up).
 *
 * @code
 *   PrncfgPort *port = NULL;
 *   char message[256];
 *   if (PrncfgPortOpen("serial:/dev/ttyUSB0?baud=38400", 2000, &port, message,
 *                      sizeof message) != PRNCFG_OK) {
 *     fprintf(stderr, "%s\n", message);
 *     return 1;
 *   }
 *   EngineHandle engine = Initialize(PrncfgPortRecord(port));
 *   ... GetMemorySwitchSettings(engine, ...) ...
 *   Finalize(&engine);
 *   PrncfgPortClose(&port);
 * @endcode
 *
 * The functions live in libprncfg-port (prncfg-port.dll on Windows), beside
 * libprncfg. This header is valid C99 and C++ and includes prncfg.h.
 */
#ifndef PRNCFG_PORT_H
#define PRNCFG_PORT_H

#include <stdint.h>

#include "prncfg.h"

/**
 * @def PRNCFG_PORT_API
 * @brief How the port library's functions are linked, as PRNCFG_API for
 * prncfg.h: on Windows they are imported from prncfg-port.dll, whose own
 * build defines PRNCFG_BUILDING_PORT_DLL; a host that links the port layer
 * statically defines PRNCFG_STATIC.
 */
#if defined(PRNCFG_STATIC)
#define PRNCFG_PORT_API
#elif defined(_WIN32) && defined(PRNCFG_BUILDING_PORT_DLL)
#define PRNCFG_PORT_API __declspec(dllexport)
#elif defined(_WIN32)
#define PRNCFG_PORT_API __declspec(dllimport)
#elif defined(__GNUC__)
#define PRNCFG_PORT_API __attribute__((visibility("default")))
#else
#define PRNCFG_PORT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @name Port results
 * PrncfgPortOpen() and PrncfgPortList() return PRNCFG_OK (1) or a count, or
 * one of these negative codes; none of them is a code of libprncfg.
 * @{
 */
#define PRNCFG_PORT_ERR_ARGUMENT (-2001)   /**< a required argument is NULL, or *port is not NULL */
#define PRNCFG_PORT_ERR_URI (-2002)        /**< the URI is malformed: unknown kind, bad option or value, a control character, or a kind this system lacks (usblp: on Windows) */
#define PRNCFG_PORT_ERR_NOT_FOUND (-2003)  /**< no such device node or host */
#define PRNCFG_PORT_ERR_REFUSED (-2004)    /**< the device or the virtual printer's state file is in use, or the host refused the connection */
#define PRNCFG_PORT_ERR_PERMISSION (-2005) /**< the system denied access to the device or file */
#define PRNCFG_PORT_ERR_TOO_MANY (-2006)   /**< PRNCFG_PORT_MAX_OPEN ports are open in this process */
#define PRNCFG_PORT_ERR_OPEN (-2007)       /**< the port could not be opened for another reason */
#define PRNCFG_PORT_ERR_MEMORY (-2008)     /**< memory was not obtained */
/** @} */

/** @cond INTERNAL */
#ifdef __cplusplus
#define PRNCFG_PORT_RESULT_TABLE static constexpr
#else
#define PRNCFG_PORT_RESULT_TABLE static const
#endif
/** @endcond */

/** A port result's texts: a row of kPrncfgPortResults. */
typedef struct PrncfgPortResultText {
  int32_t code;        /**< the code, e.g. PRNCFG_PORT_ERR_NOT_FOUND */
  const char *name;    /**< the macro's name, e.g. "PRNCFG_PORT_ERR_NOT_FOUND" */
  const char *meaning; /**< one line, no final full stop */
} PrncfgPortResultText;

/** @cond INTERNAL */
#define PRNCFG_PORT_RESULT_ROW(code, meaning) \
  { code, #code, meaning }

/** @endcond */

/**
 * One row per negative result of PrncfgPortOpen() and PrncfgPortList(), for a
 * host's messages and a binding's tables. Header only, like kPrncfgResults:
 * a static constant in every file that includes it, so it adds no export.
 */
PRNCFG_PORT_RESULT_TABLE PrncfgPortResultText kPrncfgPortResults[] = {
    PRNCFG_PORT_RESULT_ROW(PRNCFG_PORT_ERR_ARGUMENT,
                           "A required argument is NULL, or *port is not NULL"),
    PRNCFG_PORT_RESULT_ROW(PRNCFG_PORT_ERR_URI,
                           "The URI is malformed: unknown kind, bad option or value, a control "
                           "character, or a kind this system lacks (usblp: on Windows)"),
    PRNCFG_PORT_RESULT_ROW(PRNCFG_PORT_ERR_NOT_FOUND, "No such device node or host"),
    PRNCFG_PORT_RESULT_ROW(PRNCFG_PORT_ERR_REFUSED,
                           "The device or the virtual printer's state file is in use, or the "
                           "host refused the connection"),
    PRNCFG_PORT_RESULT_ROW(PRNCFG_PORT_ERR_PERMISSION,
                           "The system denied access to the device or file"),
    PRNCFG_PORT_RESULT_ROW(PRNCFG_PORT_ERR_TOO_MANY,
                           "PRNCFG_PORT_MAX_OPEN ports are open in this process"),
    PRNCFG_PORT_RESULT_ROW(PRNCFG_PORT_ERR_OPEN,
                           "The port could not be opened for another reason"),
    PRNCFG_PORT_RESULT_ROW(PRNCFG_PORT_ERR_MEMORY, "Memory was not obtained"),
};

#undef PRNCFG_PORT_RESULT_ROW

/** At least this many ports can be open at once in one process. */
#define PRNCFG_PORT_MAX_OPEN 32

/**
 * An open port; made by PrncfgPortOpen(), released by PrncfgPortClose().
 * The handle is a token, not an address: a copy kept after the port was
 * closed names no port, not even the one opened next, so PrncfgPortRecord()
 * gives NULL for it and PrncfgPortClose() does nothing with it.
 */
typedef struct PrncfgPort PrncfgPort;

/**
 * Opens the printer port that uri names.
 *
 * The URIs are those of the utility's --port option, on every system:
 * sim:[STATEFILE][?OPTIONS] (the virtual printer, in this process),
 * serial:DEVICE[?baud=N] (8N1, no flow control, 9600 baud unless given;
 * serial:COM3 and `\\.\COM12` on Windows), usblp:DEVICE (a USB printer-class
 * device node; not on Windows) and tcp:HOST[:PORT] (a raw printer port,
 * 9100 unless given; tcp:[::1]:9100 for IPv6). A URI holding a control
 * character is malformed.
 *
 * @param uri          The port's URI, NUL-terminated. NULL gives PRNCFG_PORT_ERR_ARGUMENT.
 * @param timeoutMs    How long a silent printer is waited for in all, in
 *                     milliseconds (the utility's --timeout); 0 takes 2000 (in C
 *                     alone: the bindings refuse 0).
 *                     The TCP connection must also be made within it.
 * @param port         Receives the open port; *port must be NULL on entry and
 *                     stays NULL on failure. NULL gives PRNCFG_PORT_ERR_ARGUMENT.
 * @param message      Receives one sentence saying what happened and what to
 *                     do, NUL-terminated and truncated to messageSize bytes;
 *                     empty on success. May be NULL.
 * @param messageSize  Size of message in bytes, NUL included; 0 writes nothing.
 * @return PRNCFG_OK (1), or PRNCFG_PORT_ERR_ARGUMENT, _URI, _NOT_FOUND,
 *         _REFUSED, _PERMISSION, _TOO_MANY, _OPEN (a node that is no serial
 *         port, a directory, a state file that is not one, a connection that
 *         timed out) or _MEMORY. Nothing is sent to the printer by opening.
 * @since 0.1
 */
PRNCFG_PORT_API int32_t PRNCFG_CALL PrncfgPortOpen(const char *uri, uint32_t timeoutMs,
                                                   PrncfgPort **port, char *message,
                                                   uint32_t messageSize);

/**
 * The port record to hand to Initialize(), filled with this port's own
 * functions, valid until the port is closed (see PrncfgPortClose() for the
 * order of the two). Each open port has its own
 * functions, so several ports may be used at once, each from its own thread;
 * one port serves one caller at a time.
 *
 * @param port  An open port. NULL, or a port since closed, gives NULL.
 * @return The record, or NULL.
 * @since 0.1
 */
PRNCFG_PORT_API PortInterface *PRNCFG_CALL PrncfgPortRecord(PrncfgPort *port);

/**
 * Closes the port, releases it and sets *port to NULL. NULL, a pointer to
 * NULL and the handle of a port already closed are no-ops.
 *
 * Finalize() every engine made over the port's record before closing the
 * port. The record's functions take no context, so they belong to the
 * port's place in this library rather than to the port: an engine left over
 * a closed port's record cannot be told apart from one over the port opened
 * next in that place, and would talk to that port's printer.
 *
 * @param port  Address of the variable that holds the port.
 * @since 0.1
 */
PRNCFG_PORT_API void PRNCFG_CALL PrncfgPortClose(PrncfgPort **port);

/**
 * Lists the printer ports this machine has, one line each:
 * "URI<TAB>description\n". On Linux: serial devices (USB serial adapters with
 * their maker and product names, on-board serial ports that exist) and USB
 * printer-class devices; on Windows: the COM ports the system knows, with
 * their friendly names.
 *
 * @param buffer  Receives the list, NUL-terminated, truncated at a line's end
 *                when it does not fit. May be NULL when size is 0.
 * @param size    Size of buffer in bytes.
 * @param needed  Receives the bytes the whole list takes, NUL included. May be NULL.
 * @return The number of ports (0 or more), or PRNCFG_PORT_ERR_ARGUMENT (a
 *         NULL buffer with a size above 0), PRNCFG_PORT_ERR_MEMORY or
 *         PRNCFG_PORT_ERR_OPEN (the system's list could not be read).
 * @since 0.1
 */
PRNCFG_PORT_API int32_t PRNCFG_CALL PrncfgPortList(char *buffer, uint32_t size, uint32_t *needed);

#ifdef __cplusplus
}
#endif

#endif /* PRNCFG_PORT_H */
