/**
 * @file prncfg_results.h
 * @brief Every result code with its name, a one-line meaning and the kind of
 * cause behind it, for a host's messages and logs.
 *
 * @code
 *   const PrncfgResultText text = PrncfgDescribeResult(GetPrinterSetting(engine, &setting));
 *   printf("%s (%d): %s\n", text.name, (int)text.code, text.meaning);
 * @endcode
 *
 * Header only, valid C99 and C++: the table is a static constant in every
 * file that includes it (constexpr under C++), so it adds no export.
 */
#ifndef PRNCFG_RESULTS_H
#define PRNCFG_RESULTS_H

#include <stddef.h>

#include "prncfg.h"

/** @cond INTERNAL */
#ifdef __cplusplus
#define PRNCFG_RESULT_TABLE static constexpr
#else
#define PRNCFG_RESULT_TABLE static const
#endif
/** @endcond */

/**
 * @name Causes
 * What a result points at, so that a host can tell the user what to do.
 * @{
 */
#define PRNCFG_CAUSE_NONE 0    /**< success */
#define PRNCFG_CAUSE_PRINTER 1 /**< the printer: off, busy, disconnected or a different model */
#define PRNCFG_CAUSE_PORT 2    /**< the host's port or the connection behind it */
#define PRNCFG_CAUSE_MEMORY 3  /**< memory ran out */
#define PRNCFG_CAUSE_REQUEST 4 /**< what was asked for: a count, switch number or record */
#define PRNCFG_CAUSE_HOST 5    /**< a defect of the calling program: a missing argument */
#define PRNCFG_CAUSE_LIBRARY 6 /**< a defect of the library; it should never be seen */
#define PRNCFG_CAUSE_UNKNOWN 7 /**< not a result of this library */
/** @} */

/** A result code's texts: a row of kPrncfgResults. */
typedef struct PrncfgResultText {
  ResultCode code;     /**< the code */
  const char* name;    /**< the macro's name, e.g. "PRNCFG_ERR_NO_RESPONSE" */
  const char* meaning; /**< one line, no final full stop */
  int cause;           /**< PRNCFG_CAUSE_* */
} PrncfgResultText;

/** @cond INTERNAL */
#define PRNCFG_RESULT_ROW(code, cause, meaning) \
  { code, #code, meaning, cause }

/** @endcond */

/** One row per result code the library returns, success first. */
PRNCFG_RESULT_TABLE PrncfgResultText kPrncfgResults[] = {
    PRNCFG_RESULT_ROW(PRNCFG_OK, PRNCFG_CAUSE_NONE, "Done"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_NO_RESPONSE, PRNCFG_CAUSE_PRINTER, "The printer did not answer"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_PRINTER, PRNCFG_CAUSE_PRINTER,
                      "The printer did not do what was asked: it stayed busy or did not "
                      "acknowledge user setting mode"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_BAD_RESPONSE, PRNCFG_CAUSE_PRINTER,
                      "The printer's reply did not hold the switch state"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_PORT, PRNCFG_CAUSE_PORT,
                      "The port failed while talking to the printer"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_PORT_CLOSED, PRNCFG_CAUSE_PORT,
                      "The port is not open or reported a status the library does not know"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_MEMORY, PRNCFG_CAUSE_MEMORY, "The library ran out of memory"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_TOO_MANY_RECORDS, PRNCFG_CAUSE_REQUEST,
                      "Too many switches for one set command; at most 7281 fit"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_NOT_BUILT, PRNCFG_CAUSE_REQUEST,
                      "A printer command could not be made; switch numbers run from 1 to 255"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_PARAMETER, PRNCFG_CAUSE_REQUEST,
                      "A count, array or record is unusable, or selects nothing"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_UNSUPPORTED, PRNCFG_CAUSE_REQUEST,
                      "The library has no command for this request"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_ARGUMENT, PRNCFG_CAUSE_HOST,
                      "The library was called without a handle or argument it needs"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_BUFFER_TOO_SMALL, PRNCFG_CAUSE_LIBRARY,
                      "A printer command did not fit its buffer"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_NO_SWITCH_LENGTH, PRNCFG_CAUSE_LIBRARY,
                      "No length is known for a memory switch command"),
    PRNCFG_RESULT_ROW(PRNCFG_ERR_BUILD_RESERVED, PRNCFG_CAUSE_LIBRARY,
                      "An encoder reported a status that no encoder returns"),
};

#undef PRNCFG_RESULT_ROW

/**
 * The texts of a result code.
 *
 * @param code  A result of one of the library's functions.
 * @return The code's row of kPrncfgResults: its name, meaning and cause. A
 *         value the library never returns gives the name "unknown", a meaning
 *         saying so and PRNCFG_CAUSE_UNKNOWN, with code as given.
 * @since 0.1
 */
static inline PrncfgResultText PrncfgDescribeResult(ResultCode code) {
  size_t i;
  PrncfgResultText unknown;
  for (i = 0; i < sizeof kPrncfgResults / sizeof kPrncfgResults[0]; ++i) {
    if (kPrncfgResults[i].code == code) return kPrncfgResults[i];
  }
  unknown.code = code;
  unknown.name = "unknown";
  unknown.meaning = "Not a result code of this library";
  unknown.cause = PRNCFG_CAUSE_UNKNOWN;
  return unknown;
}

#endif /* PRNCFG_RESULTS_H */
