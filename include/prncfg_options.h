/**
 * @file prncfg_options.h
 * @brief The sixteen options of PrinterSetting as one table.
 *
 * One row per option member: its name, its PRNCFG_SELECT_* bit, the memory
 * switch and bit it stands for, whether it is that bit or its negation, and
 * where it lives in PrinterSetting. A host can build a settings screen, a
 * binding or a command line from it without restating any of it; the library
 * reads and writes the options by walking the same rows.
 *
 * Rows come grouped by switch, in the order 1, 5, 6, 8 in which the switches
 * are read and written. Where two rows reach the same bit (switch 6 bit 1,
 * switch 8 bits 1 and 8), the later row settles the bit when both are
 * selected for a write.
 *
 * Header only, valid C99 and C++: the table is a static constant in every
 * file that includes it (constexpr under C++), so it adds no export.
 */
#ifndef PRNCFG_OPTIONS_H
#define PRNCFG_OPTIONS_H

#include <stddef.h>
#include <stdint.h>

#include "prncfg.h"

/** @cond INTERNAL */
#ifdef __cplusplus
#define PRNCFG_CONSTANT_TABLE static constexpr
#else
#define PRNCFG_CONSTANT_TABLE static const
#endif
/** @endcond */

/**
 * @name Polarity of an option
 * The member equals its bit, or is its negation.
 * @{
 */
#define PRNCFG_POLARITY_DIRECT 0   /**< the member is the bit */
#define PRNCFG_POLARITY_INVERTED 1 /**< the member is the bit negated */
/** @} */

/** The number of option rows, one per option member of PrinterSetting. */
#define PRNCFG_OPTION_COUNT 16

/** One option member of PrinterSetting: a row of kPrncfgOptions. */
typedef struct PrncfgOption {
  const char* name;     /**< the member's name in PrinterSetting, e.g. "switch5Bit3" */
  uint32_t selectBit;   /**< its PRNCFG_SELECT_* bit in selectMask */
  uint8_t switchNumber; /**< the memory switch: 1, 5, 6 or 8 */
  uint8_t bit;          /**< the bit of that switch, 1 to 8 */
  uint8_t polarity;     /**< PRNCFG_POLARITY_DIRECT or PRNCFG_POLARITY_INVERTED */
  size_t offset;        /**< byte offset of the 32-bit member in PrinterSetting */
} PrncfgOption;

/** @cond INTERNAL */
#define PRNCFG_OPTION_ROW(member, select, number, bitNumber, polarity) \
  { #member, select, number, bitNumber, polarity, offsetof(PrinterSetting, member) }

/** @endcond */

/** The sixteen options, grouped by switch in the order 1, 5, 6, 8. */
PRNCFG_CONSTANT_TABLE PrncfgOption kPrncfgOptions[PRNCFG_OPTION_COUNT] = {
    PRNCFG_OPTION_ROW(switch1Bit1, PRNCFG_SELECT_SWITCH1_BIT1, 1, 1, PRNCFG_POLARITY_DIRECT),
    PRNCFG_OPTION_ROW(switch1Bit5, PRNCFG_SELECT_SWITCH1_BIT5, 1, 5, PRNCFG_POLARITY_DIRECT),
    PRNCFG_OPTION_ROW(switch5Bit1Inverted, PRNCFG_SELECT_SWITCH5_BIT1_INVERTED, 5, 1,
                      PRNCFG_POLARITY_INVERTED),
    PRNCFG_OPTION_ROW(switch5Bit3, PRNCFG_SELECT_SWITCH5_BIT3, 5, 3, PRNCFG_POLARITY_DIRECT),
    PRNCFG_OPTION_ROW(switch5Bit4, PRNCFG_SELECT_SWITCH5_BIT4, 5, 4, PRNCFG_POLARITY_DIRECT),
    PRNCFG_OPTION_ROW(switch6Bit1, PRNCFG_SELECT_SWITCH6_BIT1, 6, 1, PRNCFG_POLARITY_DIRECT),
    PRNCFG_OPTION_ROW(switch6Bit1Alt, PRNCFG_SELECT_SWITCH6_BIT1_ALT, 6, 1, PRNCFG_POLARITY_DIRECT),
    PRNCFG_OPTION_ROW(switch8Bit3, PRNCFG_SELECT_SWITCH8_BIT3, 8, 3, PRNCFG_POLARITY_DIRECT),
    PRNCFG_OPTION_ROW(switch8Bit8Inverted, PRNCFG_SELECT_SWITCH8_BIT8_INVERTED, 8, 8,
                      PRNCFG_POLARITY_INVERTED),
    PRNCFG_OPTION_ROW(switch8Bit1Inverted, PRNCFG_SELECT_SWITCH8_BIT1_INVERTED, 8, 1,
                      PRNCFG_POLARITY_INVERTED),
    PRNCFG_OPTION_ROW(switch8Bit8, PRNCFG_SELECT_SWITCH8_BIT8, 8, 8, PRNCFG_POLARITY_DIRECT),
    PRNCFG_OPTION_ROW(switch8Bit1, PRNCFG_SELECT_SWITCH8_BIT1, 8, 1, PRNCFG_POLARITY_DIRECT),
    PRNCFG_OPTION_ROW(switch8Bit2, PRNCFG_SELECT_SWITCH8_BIT2, 8, 2, PRNCFG_POLARITY_DIRECT),
    PRNCFG_OPTION_ROW(switch8Bit4, PRNCFG_SELECT_SWITCH8_BIT4, 8, 4, PRNCFG_POLARITY_DIRECT),
    PRNCFG_OPTION_ROW(switch8Bit5, PRNCFG_SELECT_SWITCH8_BIT5, 8, 5, PRNCFG_POLARITY_DIRECT),
    PRNCFG_OPTION_ROW(switch8Bit6Inverted, PRNCFG_SELECT_SWITCH8_BIT6_INVERTED, 8, 6,
                      PRNCFG_POLARITY_INVERTED),
};

#undef PRNCFG_OPTION_ROW

/**
 * The member of a PrinterSetting that a row names, as stored.
 *
 * @param setting  The record.
 * @param option   A row of kPrncfgOptions.
 * @return The member's value; any non-zero value is on.
 * @since 0.1
 */
static inline uint32_t PrncfgOptionValue(const PrinterSetting* setting,
                                         const PrncfgOption* option) {
  /* Every option member is a uint32_t, so the member is read as one. */
  return *(const uint32_t*)(const void*)((const unsigned char*)setting + option->offset);
}

/**
 * Stores a value in the member of a PrinterSetting that a row names.
 *
 * @param setting  The record.
 * @param option   A row of kPrncfgOptions.
 * @param value    The value: 0 for off, 1 (or any non-zero value) for on.
 * @since 0.1
 */
static inline void PrncfgSetOptionValue(PrinterSetting* setting, const PrncfgOption* option,
                                        uint32_t value) {
  *(uint32_t*)(void*)((unsigned char*)setting + option->offset) = value;
}

#endif /* PRNCFG_OPTIONS_H */
