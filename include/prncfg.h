/**
 * @file prncfg.h
 * @brief libprncfg, the printer-configuration engine for thermal receipt
 * printers: its eight functions and the records they take.
 *
 * The library reads and changes one printer's non-volatile configuration: its
 * numbered memory switches of eight bits each, and a record of sixteen on/off
 * options that live in memory switches 1, 5, 6 and 8.
 *
 * The host owns the connection to the printer. It opens the port itself and
 * hands Initialize() a PortInterface record of its port functions; every byte
 * the library exchanges with the printer goes through that record. The library
 * opens nothing, starts no threads, keeps no global state and writes no log.
 *
 * Every export but Initialize() and Finalize() returns a ResultCode: exactly
 * PRNCFG_OK (1) on success, a negative PRNCFG_ERR_* code otherwise. Test for
 * PRNCFG_OK, not for a sign.
 *
 * This header is valid C99 and C++. prncfg_options.h adds the table of the
 * sixteen options, prncfg_results.h the name and meaning of every result code;
 * both are header only.
 *
 * Each call runs on the caller's thread and returns when the printer traffic
 * is over. One engine serves one caller at a time: do not run two operations,
 * or an operation and Finalize(), on the same engine at once (only
 * RegisterCallback() and UnregisterCallback() may be called while an
 * operation runs). Separate engines are independent of each other. No
 * exception or signal leaves the library.
 */
#ifndef PRNCFG_H
#define PRNCFG_H

#include <stddef.h>
#include <stdint.h>

/* PRNCFG_VERSION_MAJOR, _MINOR, _PATCH and PRNCFG_VERSION_STRING: the version
 * of this header set. prncfg_version.h is made by the build and installed
 * beside this file. */
#include "prncfg_version.h"

/**
 * @def PRNCFG_API
 * @brief How the exports are linked.
 *
 * On Windows the functions live in prncfg.dll and PRNCFG_API marks them as
 * imported from it; the library's own build defines PRNCFG_BUILDING_DLL to
 * export them instead. A host that links the library's objects or a static
 * archive into itself defines PRNCFG_STATIC, and PRNCFG_API is then empty.
 * Elsewhere PRNCFG_API gives the functions default visibility in the shared
 * library.
 *
 * @def PRNCFG_CALL
 * @brief The calling convention of the exports and of the host's functions.
 *
 * Every export, and every function the host hands the library (the port
 * functions of PortInterface and the ProgressCallback), uses the platform's
 * default C convention: cdecl on 32-bit Windows, spelt out as PRNCFG_CALL
 * (`__cdecl`) so that a host compiled with another default (MSVC /Gz or /Gr,
 * GCC -mrtd) still matches. On x64 Windows, which has one convention, and on
 * other systems PRNCFG_CALL is empty. The DLL exports the plain names
 * (Initialize, not _Initialize or Initialize@4) on both architectures.
 *
 * Declare the port functions and the callback with PRNCFG_CALL too. Without
 * it, a 32-bit Windows host compiled with another default gives them that
 * default, and storing them in PortInterface or passing one to
 * RegisterCallback() mixes two conventions. C++ compilers refuse that with an
 * error. C compilers differ: GCC up to 13 and Clang up to 15 (Debian 12 has
 * GCC 12 and Clang 14) only warn (-Wincompatible-pointer-types,
 * -Wincompatible-function-pointer-types), and a host that ignores the warning
 * corrupts its stack on the first call; GCC 14 and Clang 16 refuse it with an
 * error. Build C hosts with -Werror, or at least heed these warnings.
 */
#if defined(PRNCFG_STATIC)
#define PRNCFG_API
#elif defined(_WIN32) && defined(PRNCFG_BUILDING_DLL)
#define PRNCFG_API __declspec(dllexport)
#elif defined(_WIN32)
#define PRNCFG_API __declspec(dllimport)
#elif defined(__GNUC__)
#define PRNCFG_API __attribute__((visibility("default")))
#else
#define PRNCFG_API
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define PRNCFG_CALL __cdecl
#else
#define PRNCFG_CALL
#endif

/** @cond INTERNAL */
/* The header's compile-time checks of the records' layout. */
#if defined(__cplusplus)
#define PRNCFG_STATIC_ASSERT(cond, name) static_assert(cond, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define PRNCFG_STATIC_ASSERT(cond, name) _Static_assert(cond, #name)
#else
/* C99: an array of negative size fails to compile. */
#define PRNCFG_STATIC_ASSERT(cond, name) typedef char prncfg_assert_##name[(cond) ? 1 : -1]
#endif
/** @endcond */

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Result codes                                                              */
/* ------------------------------------------------------------------------ */

/** Signed 32-bit result of every export but Initialize() and Finalize(). */
typedef int32_t ResultCode;

/**
 * @name Result codes
 * PRNCFG_OK on success, a negative code otherwise; prncfg_results.h gives
 * each one's name, meaning and cause.
 * @{
 */
#define PRNCFG_OK 1                        /**< success; the only non-negative result */
#define PRNCFG_ERR_BUILD_RESERVED (-7)     /**< an encoder status that no encoder returns */
#define PRNCFG_ERR_BUFFER_TOO_SMALL (-22)  /**< a command did not fit the buffer given to its encoder */
#define PRNCFG_ERR_NO_SWITCH_LENGTH (-24)  /**< no length is known for a memory switch command */
#define PRNCFG_ERR_PARAMETER (-25)         /**< count, array or record unusable */
#define PRNCFG_ERR_MEMORY (-45)            /**< memory was not obtained */
#define PRNCFG_ERR_PRINTER (-50)           /**< the printer or port did not do what was asked (busy, no acknowledgement) */
#define PRNCFG_ERR_PORT (-60)              /**< the port failed */
#define PRNCFG_ERR_NO_RESPONSE (-64)       /**< no reply bytes arrived */
#define PRNCFG_ERR_BAD_RESPONSE (-9991)    /**< a reply did not hold what was expected */
#define PRNCFG_ERR_TOO_MANY_RECORDS (-9992) /**< more than PRNCFG_MAX_SET_RECORDS records for one set command */
#define PRNCFG_ERR_UNSUPPORTED (-9995)     /**< the encoder has no command for the key */
#define PRNCFG_ERR_NOT_BUILT (-9997)       /**< a command was not made (for example switch number 0) */
#define PRNCFG_ERR_ARGUMENT (-9998)        /**< a handle or argument is missing */
#define PRNCFG_ERR_PORT_CLOSED (-9999)     /**< the port is not open, or an unknown port status */
/** @} */

/** Largest number of records that one set command can carry. */
#define PRNCFG_MAX_SET_RECORDS 7281

/**
 * Consecutive writes that accept no byte, whether they answer
 * PRNCFG_PORT_OK or PRNCFG_PORT_BUSY, after which a transmission gives up
 * with PRNCFG_ERR_PRINTER (-50). Six busy answers in a row end it earlier.
 */
#define PRNCFG_MAX_IDLE_WRITES 16

/* ------------------------------------------------------------------------ */
/* The host's port                                                           */
/* ------------------------------------------------------------------------ */

/** Unsigned 32-bit result of the host's port functions. */
typedef uint32_t PortStatus;

/**
 * @name Port statuses
 * What the host's port functions return, and the result code each gives when
 * it ends an operation. Any other value gives PRNCFG_ERR_PORT_CLOSED (-9999).
 * @{
 */
#define PRNCFG_PORT_OK 0x00000000u             /**< success */
#define PRNCFG_PORT_NOT_OPEN 0x80000000u       /**< the library's own value for a handle word of 0 (-9999) */
#define PRNCFG_PORT_IO_ERROR 0x80000001u       /**< a read or write on the port failed (-60) */
#define PRNCFG_PORT_DISCONNECTED 0x80000002u   /**< the device or connection went away (-60) */
#define PRNCFG_PORT_NO_DATA 0x80000003u        /**< from read: nothing (more) to deliver yet; from another function -64 */
#define PRNCFG_PORT_NO_MEMORY 0x80000004u      /**< the port ran out of memory (-45) */
#define PRNCFG_PORT_REFUSED_FIRST 0x80000005u  /**< first of the refusals 0x80000005 to 0x8000000A (-50) */
#define PRNCFG_PORT_BUSY 0x80000007u           /**< from write: busy, try again later; from another function a refusal (-50) */
#define PRNCFG_PORT_REFUSED_LAST 0x8000000Au   /**< last of the refusals (-50) */

/** @} */

/**
 * @name Earlier names of the port statuses
 * Kept so that existing hosts build; new code uses the names above.
 * @{
 */
/** The earlier name of PRNCFG_PORT_IO_ERROR. @deprecated Use PRNCFG_PORT_IO_ERROR. */
#define PRNCFG_PORT_FAILURE PRNCFG_PORT_IO_ERROR
/** The earlier name of PRNCFG_PORT_DISCONNECTED. @deprecated Use PRNCFG_PORT_DISCONNECTED. */
#define PRNCFG_PORT_FAILURE_2 PRNCFG_PORT_DISCONNECTED
/** The earlier name of PRNCFG_PORT_REFUSED_FIRST. @deprecated Use PRNCFG_PORT_REFUSED_FIRST. */
#define PRNCFG_PORT_REFUSED PRNCFG_PORT_REFUSED_FIRST
/** @} */

/** The timeout value the library passes to read() and write(): all bits set. */
#define PRNCFG_TIMEOUT_INFINITE 0xFFFFFFFFu

/**
 * Reads bytes from the printer into buffer. size is 128; *received has been
 * set to 0 and every byte of buffer to 0, so bytes counted but not stored are
 * NUL. Store at most size bytes and their number in *received, and return
 * PRNCFG_PORT_OK or PRNCFG_PORT_NO_DATA (the count is valid with both, 0
 * allowed), or another status for an error. timeout is always
 * PRNCFG_TIMEOUT_INFINITE; how long to wait is the host's choice.
 *
 * A reply ends at a read that returns PRNCFG_PORT_OK and whose last byte is
 * NUL (0x00), the last byte of every reply of the printer; a read that ends in
 * another byte is followed by another, up to sixteen reads in all. So a good
 * port returns as soon as the bytes it has collected end in NUL, without
 * waiting for more, and otherwise once the line has been quiet for a moment
 * (on a serial line about one and a half character times), so that a reply
 * paced at line speed comes in a few reads, not one per byte. Waiting for a
 * pause after every reply instead costs that pause once per switch read.
 * A read with PRNCFG_PORT_OK and no bytes ends the reply too, as does
 * PRNCFG_PORT_NO_DATA once some bytes have arrived; PRNCFG_PORT_NO_DATA with
 * nothing yet means keep waiting. A reply of no bytes at all is
 * PRNCFG_ERR_NO_RESPONSE (-64). A count above size is taken as size.
 *
 * @param buffer    Receives the bytes; size bytes, all 0 on entry.
 * @param size      The room in buffer: 128.
 * @param received  Receives the number of bytes stored; 0 on entry.
 * @param timeout   PRNCFG_TIMEOUT_INFINITE.
 * @return PRNCFG_PORT_OK, PRNCFG_PORT_NO_DATA, or another status for an error.
 */
typedef PortStatus (PRNCFG_CALL *PortReadFunction)(uint8_t *buffer, uint32_t size,
                                                   uint32_t *received, uint32_t timeout);

/**
 * Writes the leading bytes of buffer (size is at least 1) to the printer and
 * stores in *written (set to 0 beforehand) how many it accepted, never more
 * than size. Every write offers all bytes not yet accepted; after
 * PRNCFG_PORT_BUSY the library pauses 500 ms before it offers them again. A
 * count above size is taken as size.
 *
 * @param buffer   The bytes not yet accepted.
 * @param size     Their number, at least 1.
 * @param written  Receives the number of bytes accepted; 0 on entry.
 * @param timeout  PRNCFG_TIMEOUT_INFINITE.
 * @return PRNCFG_PORT_OK, PRNCFG_PORT_BUSY (the count may still be above 0),
 *         or another status for an error.
 */
typedef PortStatus (PRNCFG_CALL *PortWriteFunction)(const uint8_t *buffer, uint32_t size,
                                                    uint32_t *written, uint32_t timeout);

/**
 * Called once before every transmission.
 *
 * @return PRNCFG_PORT_OK lets it start; anything else ends the operation with
 *         that status's result code.
 */
typedef PortStatus (PRNCFG_CALL *PortWriteCheckFunction)(void);

/**
 * Called before each preparation command, the command that begins every read
 * and write of switches, for example to drop stale input.
 *
 * @return Any status; it is not used.
 */
typedef PortStatus (PRNCFG_CALL *PortPrepareHookFunction)(void);

/**
 * The host's port record: 34 pointer-sized words, of which the library reads
 * five and never writes any. handle is re-read before every read() and write()
 * call; while it is 0 neither is called and the operation ends with
 * PRNCFG_ERR_PORT_CLOSED. A null read, write or writeCheck makes the operation
 * that needs it end with PRNCFG_ERR_ARGUMENT before the port is called; a null
 * prepareHook is skipped. The port functions take no context: a host with
 * several ports routes them itself (for example through a thread-local).
 */
typedef struct PortInterface {
  uintptr_t handle;                       /**< word 0: non-zero while the port can carry bytes */
  uintptr_t reserved1[8];                 /**< words 1 to 8: never read */
  PortReadFunction read;                  /**< word 9 */
  PortWriteFunction write;                /**< word 10 */
  uintptr_t reserved11[2];                /**< words 11 and 12: never read */
  PortWriteCheckFunction writeCheck;      /**< word 13 */
  uintptr_t reserved14[19];               /**< words 14 to 32: never read */
  PortPrepareHookFunction prepareHook;    /**< word 33; may be NULL */
} PortInterface;

PRNCFG_STATIC_ASSERT(offsetof(PortInterface, handle) == 0 * sizeof(void *), port_handle);
PRNCFG_STATIC_ASSERT(offsetof(PortInterface, read) == 9 * sizeof(void *), port_read);
PRNCFG_STATIC_ASSERT(offsetof(PortInterface, write) == 10 * sizeof(void *), port_write);
PRNCFG_STATIC_ASSERT(offsetof(PortInterface, writeCheck) == 13 * sizeof(void *), port_check);
PRNCFG_STATIC_ASSERT(offsetof(PortInterface, prepareHook) == 33 * sizeof(void *), port_hook);
PRNCFG_STATIC_ASSERT(sizeof(PortInterface) == 34 * sizeof(void *), port_size);

/* The byte offsets of the 32-bit layout (32-bit Windows hosts among them). */
#if UINTPTR_MAX == 0xFFFFFFFFu
PRNCFG_STATIC_ASSERT(offsetof(PortInterface, read) == 36, port_read_32);
PRNCFG_STATIC_ASSERT(offsetof(PortInterface, write) == 40, port_write_32);
PRNCFG_STATIC_ASSERT(offsetof(PortInterface, writeCheck) == 52, port_check_32);
PRNCFG_STATIC_ASSERT(offsetof(PortInterface, prepareHook) == 132, port_hook_32);
PRNCFG_STATIC_ASSERT(sizeof(PortInterface) == 136, port_size_32);
#endif

/* ------------------------------------------------------------------------ */
/* Records                                                                   */
/* ------------------------------------------------------------------------ */

/**
 * One memory switch: its number and the values of its bits 1 to 8 (bits[0] is
 * bit 1). After a read each value is 0 or 1. For a write, 0 and 1 set the bit,
 * 2 (PRNCFG_BIT_KEEP) leaves it as it is, and any other value is sent as 0.
 */
typedef struct MemorySwitchRecord {
  uint8_t number;  /**< the switch, 1 to 255 */
  uint8_t bits[8]; /**< the values of bits 1 to 8 */
} MemorySwitchRecord;

PRNCFG_STATIC_ASSERT(sizeof(MemorySwitchRecord) == 9, switch_record_size);

/** A bit value of a record to write: leave the printer's bit as it is. */
#define PRNCFG_BIT_KEEP 2

/**
 * @name Selection bits
 * The bits of PrinterSetting::selectMask, one per option member, named like
 * the member.
 * @{
 */
#define PRNCFG_SELECT_SWITCH5_BIT3 0x00000001u          /**< PrinterSetting::switch5Bit3 */
#define PRNCFG_SELECT_SWITCH5_BIT4 0x00000002u          /**< PrinterSetting::switch5Bit4 */
#define PRNCFG_SELECT_SWITCH8_BIT5 0x00000004u          /**< PrinterSetting::switch8Bit5 */
#define PRNCFG_SELECT_SWITCH8_BIT6_INVERTED 0x00000008u /**< PrinterSetting::switch8Bit6Inverted */
#define PRNCFG_SELECT_SWITCH5_BIT1_INVERTED 0x00000010u /**< PrinterSetting::switch5Bit1Inverted */
#define PRNCFG_SELECT_SWITCH8_BIT1 0x00000020u          /**< PrinterSetting::switch8Bit1 */
#define PRNCFG_SELECT_SWITCH8_BIT2 0x00000040u          /**< PrinterSetting::switch8Bit2 */
#define PRNCFG_SELECT_SWITCH8_BIT4 0x00000080u          /**< PrinterSetting::switch8Bit4 */
#define PRNCFG_SELECT_SWITCH6_BIT1 0x00000100u          /**< PrinterSetting::switch6Bit1 */
#define PRNCFG_SELECT_SWITCH8_BIT3 0x00010000u          /**< PrinterSetting::switch8Bit3 */
#define PRNCFG_SELECT_SWITCH8_BIT8_INVERTED 0x00020000u /**< PrinterSetting::switch8Bit8Inverted */
#define PRNCFG_SELECT_SWITCH6_BIT1_ALT 0x00100000u      /**< PrinterSetting::switch6Bit1Alt */
#define PRNCFG_SELECT_SWITCH1_BIT1 0x01000000u          /**< PrinterSetting::switch1Bit1 */
#define PRNCFG_SELECT_SWITCH1_BIT5 0x02000000u          /**< PrinterSetting::switch1Bit5 */
#define PRNCFG_SELECT_SWITCH8_BIT1_INVERTED 0x04000000u /**< PrinterSetting::switch8Bit1Inverted */
#define PRNCFG_SELECT_SWITCH8_BIT8 0x08000000u          /**< PrinterSetting::switch8Bit8 */
/** All sixteen selection bits; every other bit of selectMask is ignored. */
#define PRNCFG_SELECT_ALL 0x0F1301FFu
/** @} */

/**
 * @name Selection bits by switch
 * The selection bits grouped by the switch that holds their members.
 * @{
 */
#define PRNCFG_SWITCH1_GROUP 0x03000000u /**< the members of switch 1 */
#define PRNCFG_SWITCH5_GROUP 0x00000013u /**< the members of switch 5 */
#define PRNCFG_SWITCH6_GROUP 0x00100100u /**< the members of switch 6 */
#define PRNCFG_SWITCH8_GROUP 0x0C0300ECu /**< the members of switch 8 */
/** @} */

/**
 * Sixteen on/off printer options, each one bit of memory switch 1, 5, 6 or 8,
 * and the mask that selects which of them take part in a call. Option members
 * are 32-bit booleans: reading stores exactly 0 or 1, writing takes any
 * non-zero value as on. Members named Inverted are the negation of their bit.
 * Three bits have two members each: switch 6 bit 1 (switch6Bit1,
 * switch6Bit1Alt), switch 8 bit 1 (switch8Bit1Inverted, switch8Bit1) and
 * switch 8 bit 8 (switch8Bit8Inverted, switch8Bit8); a read fills both, and a
 * write with both selected gives the bit the value of the second.
 * 72 bytes, native byte order, natural alignment.
 */
typedef struct PrinterSetting {
  uint32_t switch5Bit3;          /**< offset 0: bit 3 of switch 5 */
  uint32_t switch5Bit4;          /**< offset 4: bit 4 of switch 5 */
  uint32_t switch6Bit1;          /**< offset 8: bit 1 of switch 6 */
  uint32_t switch8Bit3;          /**< offset 12: bit 3 of switch 8 */
  uint32_t switch8Bit8Inverted;  /**< offset 16: bit 8 of switch 8, negated */
  uint32_t switch6Bit1Alt;       /**< offset 20: bit 1 of switch 6 again */
  uint32_t switch1Bit1;          /**< offset 24: bit 1 of switch 1 */
  uint32_t switch1Bit5;          /**< offset 28: bit 5 of switch 1 */
  uint32_t switch8Bit1Inverted;  /**< offset 32: bit 1 of switch 8, negated */
  uint32_t switch8Bit8;          /**< offset 36: bit 8 of switch 8 */
  uint32_t selectMask;           /**< offset 40: PRNCFG_SELECT_* bits, the members that take part */
  uint8_t skipEnter;             /**< offset 44: SetPrinterSetting() only: non-zero sends no enter command */
  uint8_t skipExit;              /**< offset 45: SetPrinterSetting() only: non-zero sends no end command */
  uint8_t reserved[2];           /**< offset 46: filler, never read or written */
  uint32_t switch5Bit1Inverted;  /**< offset 48: bit 1 of switch 5, negated */
  uint32_t switch8Bit1;          /**< offset 52: bit 1 of switch 8 */
  uint32_t switch8Bit2;          /**< offset 56: bit 2 of switch 8 */
  uint32_t switch8Bit4;          /**< offset 60: bit 4 of switch 8 */
  uint32_t switch8Bit5;          /**< offset 64: bit 5 of switch 8 */
  uint32_t switch8Bit6Inverted;  /**< offset 68: bit 6 of switch 8, negated */
} PrinterSetting;

PRNCFG_STATIC_ASSERT(sizeof(PrinterSetting) == 72, setting_size);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch5Bit3) == 0, setting_0);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch5Bit4) == 4, setting_4);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch6Bit1) == 8, setting_8);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch8Bit3) == 12, setting_12);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch8Bit8Inverted) == 16, setting_16);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch6Bit1Alt) == 20, setting_20);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch1Bit1) == 24, setting_24);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch1Bit5) == 28, setting_28);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch8Bit1Inverted) == 32, setting_32);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch8Bit8) == 36, setting_36);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, selectMask) == 40, setting_40);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, skipEnter) == 44, setting_44);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, skipExit) == 45, setting_45);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, reserved) == 46, setting_46);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch5Bit1Inverted) == 48, setting_48);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch8Bit1) == 52, setting_52);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch8Bit2) == 56, setting_56);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch8Bit4) == 60, setting_60);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch8Bit5) == 64, setting_64);
PRNCFG_STATIC_ASSERT(offsetof(PrinterSetting, switch8Bit6Inverted) == 68, setting_68);

/* ------------------------------------------------------------------------ */
/* Engine and progress                                                       */
/* ------------------------------------------------------------------------ */

/**
 * Opaque handle of one engine; NULL stands for no engine. Pass back only a
 * handle that Initialize() returned and that has not been finalized. One
 * engine serves one caller at a time.
 */
typedef struct PrncfgEngine *EngineHandle;

/**
 * Receives progress reports of the read and write operations: percent from 0
 * to 100 and the context given to RegisterCallback(). Called on the thread
 * that runs the operation, with no lock held; it may itself register or
 * unregister a callback. Its result is ignored.
 *
 * @param percent  0 to 100.
 * @param context  The context given to RegisterCallback().
 * @return Any value; it is not used.
 */
typedef int32_t (PRNCFG_CALL *ProgressCallback)(int32_t percent, void *context);

/* ------------------------------------------------------------------------ */
/* Exports                                                                   */
/* ------------------------------------------------------------------------ */

/**
 * Creates an engine over the host's port record. Nothing is sent and the
 * record is not looked at; it must stay valid until Finalize().
 *
 * @param port  The host's port record. NULL gives a NULL handle.
 * @return The engine's handle, or NULL when port is NULL or memory ran out.
 * @since 0.1
 */
PRNCFG_API EngineHandle PRNCFG_CALL Initialize(PortInterface *port);

/**
 * Destroys an engine and sets the host's handle variable to NULL. Nothing is
 * sent. A NULL address, or a variable that holds NULL, does nothing.
 *
 * @param engine  Address of the host's EngineHandle variable.
 * @since 0.1
 */
PRNCFG_API void PRNCFG_CALL Finalize(EngineHandle *engine);

/**
 * Registers the progress callback and its context, replacing any earlier
 * registration. Safe to call from another thread while an operation runs: each
 * report sees either the old pair or the new one, never a mix.
 *
 * @param engine    Handle from Initialize(). NULL gives PRNCFG_ERR_ARGUMENT.
 * @param callback  The callback. NULL gives PRNCFG_ERR_ARGUMENT.
 * @param context   Handed back with every report, never dereferenced. NULL gives
 *                  PRNCFG_ERR_ARGUMENT.
 * @return PRNCFG_OK, or PRNCFG_ERR_ARGUMENT (-9998) with the earlier
 *         registration left in force.
 * @since 0.1
 */
PRNCFG_API int32_t PRNCFG_CALL RegisterCallback(EngineHandle engine, ProgressCallback callback,
                                               void *context);

/**
 * Clears the progress callback. Unregistering when nothing is registered also
 * succeeds.
 *
 * @param engine  Handle from Initialize(). NULL gives PRNCFG_ERR_ARGUMENT.
 * @return PRNCFG_OK or PRNCFG_ERR_ARGUMENT (-9998).
 * @since 0.1
 */
PRNCFG_API int32_t PRNCFG_CALL UnregisterCallback(EngineHandle engine);

/**
 * Reads memory switches from the printer: the preparation command once, then
 * one request and one reply per record, in array order. Reports progress
 * count + 2 times: 0, then (100 * i) / count after the record at index i
 * (counting from 0, so 3 records report 0, 0, 33, 66, 100), then 100.
 *
 * @param engine   Handle from Initialize(). NULL gives PRNCFG_ERR_ARGUMENT.
 * @param count    Number of records; 1 or more, else PRNCFG_ERR_PARAMETER.
 * @param records  count records; number names the switch (never written), bits
 *                 receive 0 or 1. NULL gives PRNCFG_ERR_PARAMETER (-25).
 * @return PRNCFG_OK when every record was read, otherwise the first failure:
 *         PRNCFG_ERR_NOT_BUILT (-9997) for switch number 0,
 *         PRNCFG_ERR_NO_RESPONSE (-64) when the printer sent nothing,
 *         PRNCFG_ERR_BAD_RESPONSE (-9991) for a reply without switch state,
 *         PRNCFG_ERR_MEMORY (-45), or a port failure (-50, -60, -9999, -9998).
 *         Records before the failing one keep their new values.
 * @since 0.1
 */
PRNCFG_API int32_t PRNCFG_CALL GetMemorySwitchSettings(EngineHandle engine, int32_t count,
                                                      MemorySwitchRecord *records);

/**
 * Writes memory switches to the printer in one set command: the preparation
 * command, the command that enters user setting mode (its acknowledgement is
 * awaited), the set command with every record, and the command that ends the
 * mode. Nothing is read after the set command. Reports 0, 20, 40, 60, 80, 100.
 * The records are never changed.
 *
 * @param engine   Handle from Initialize(). NULL gives PRNCFG_ERR_ARGUMENT.
 * @param count    1 to PRNCFG_MAX_SET_RECORDS; below 1 gives
 *                 PRNCFG_ERR_PARAMETER, above gives PRNCFG_ERR_TOO_MANY_RECORDS
 *                 (-9992) with nothing sent, nothing allocated and no record
 *                 read, so the array need not hold that many.
 * @param records  count records. NULL gives PRNCFG_ERR_PARAMETER (-25).
 * @return PRNCFG_OK, or the first failure: PRNCFG_ERR_PRINTER (-50) when the
 *         printer did not acknowledge user setting mode or stayed busy,
 *         PRNCFG_ERR_NO_RESPONSE (-64), PRNCFG_ERR_MEMORY (-45), or a port
 *         failure. A failure after the acknowledgement leaves the printer in
 *         user setting mode; nothing is sent to end it.
 * @since 0.1
 */
PRNCFG_API int32_t PRNCFG_CALL SetMemorySwitchSettings(EngineHandle engine, int32_t count,
                                                      MemorySwitchRecord *records);

/**
 * Reads the selected options: switches 1, 5, 6 and 8, as far as selectMask
 * needs them, in that order, through one GetMemorySwitchSettings-style read.
 * Only the selected members are written, and only on success.
 *
 * @param engine   Handle from Initialize(). NULL gives PRNCFG_ERR_ARGUMENT.
 * @param setting  The record. NULL, or a selectMask with none of the
 *                 PRNCFG_SELECT_* bits, gives PRNCFG_ERR_PARAMETER (-25).
 * @return PRNCFG_OK or the first failure of the read.
 * @since 0.1
 */
PRNCFG_API int32_t PRNCFG_CALL GetPrinterSetting(EngineHandle engine, PrinterSetting *setting);

/**
 * Writes the selected options in one set command; bits that no selected member
 * reaches are left as they are. skipEnter and skipExit of the record leave out
 * the commands that enter and end user setting mode. The record is never
 * changed.
 *
 * @param engine   Handle from Initialize(). NULL gives PRNCFG_ERR_ARGUMENT.
 * @param setting  The record. NULL, or a selectMask with none of the
 *                 PRNCFG_SELECT_* bits, gives PRNCFG_ERR_PARAMETER (-25).
 * @return PRNCFG_OK or the first failure of the write.
 * @since 0.1
 */
PRNCFG_API int32_t PRNCFG_CALL SetPrinterSetting(EngineHandle engine, PrinterSetting *setting);

#ifdef __cplusplus
}
#endif

/* The header-only tables: the sixteen options and the result texts. */
#include "prncfg_options.h"
#include "prncfg_results.h"

#endif /* PRNCFG_H */
