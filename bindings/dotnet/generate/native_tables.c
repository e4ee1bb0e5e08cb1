/*
 * Writes bindings/dotnet/src/NativeTables.cs on stdout: the record sizes and
 * offsets, the sixteen options and every result code with its name and
 * meaning, as the compiler sees them in prncfg.h, prncfg_options.h and
 * prncfg_results.h. The binding compiles the written file, so a new option or
 * result reaches C# by running this again (the build's prncfg_dotnet_tables
 * target); the dotnet.tables test fails while the committed file differs.
 */
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "prncfg.h"

/* A C# string literal: quotes and backslashes escaped, nothing else needed
 * for the header's plain-ASCII texts. */
static void PrintLiteral(const char* text) {
  putchar('"');
  for (; *text != '\0'; ++text) {
    if (*text == '"' || *text == '\\') putchar('\\');
    putchar(*text);
  }
  putchar('"');
}

/* Text inside an XML doc comment. */
static void PrintXml(const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text == '&') {
      fputs("&amp;", stdout);
    } else if (*text == '<') {
      fputs("&lt;", stdout);
    } else if (*text == '>') {
      fputs("&gt;", stdout);
    } else {
      putchar(*text);
    }
  }
}

/* PRNCFG_ERR_NO_RESPONSE -> NoResponse, PRNCFG_OK -> Ok. */
static void PrintConstantName(const char* macro) {
  const char* prefixes[] = {"PRNCFG_ERR_", "PRNCFG_"};
  size_t i;
  int upper = 1;
  for (i = 0; i < sizeof prefixes / sizeof prefixes[0]; ++i) {
    if (strncmp(macro, prefixes[i], strlen(prefixes[i])) == 0) {
      macro += strlen(prefixes[i]);
      break;
    }
  }
  for (; *macro != '\0'; ++macro) {
    if (*macro == '_') {
      upper = 1;
      continue;
    }
    putchar(upper ? toupper((unsigned char)*macro) : tolower((unsigned char)*macro));
    upper = 0;
  }
}

int main(void) {
  size_t i;
  const size_t resultCount = sizeof kPrncfgResults / sizeof kPrncfgResults[0];

  puts("// Written by bindings/dotnet/generate/native_tables.c from include/prncfg.h,");
  puts("// prncfg_options.h and prncfg_results.h. Do not edit: after a change to those");
  puts("// headers run `cmake --build BUILD --target prncfg_dotnet_tables`.");
  puts("namespace Prncfg");
  puts("{");
  puts("    /// <summary>The result codes of libprncfg, as its header names them.</summary>");
  puts("    public static class Results");
  puts("    {");
  for (i = 0; i < resultCount; ++i) {
    fputs("        /// <summary>", stdout);
    PrintXml(kPrncfgResults[i].name);
    printf(" (%d): ", (int)kPrncfgResults[i].code);
    PrintXml(kPrncfgResults[i].meaning);
    puts(".</summary>");
    fputs("        public const int ", stdout);
    PrintConstantName(kPrncfgResults[i].name);
    printf(" = %d;\n", (int)kPrncfgResults[i].code);
    if (i + 1 < resultCount) puts("");
  }
  puts("    }");
  puts("");
  puts("    internal static class NativeTables");
  puts("    {");
  printf("        internal const int SwitchRecordSize = %u;\n",
         (unsigned)sizeof(MemorySwitchRecord));
  printf("        internal const int MaxSetRecords = %d;\n", PRNCFG_MAX_SET_RECORDS);
  printf("        internal const int SettingSize = %u;\n", (unsigned)sizeof(PrinterSetting));
  printf("        internal const int SelectMaskOffset = %u;\n",
         (unsigned)offsetof(PrinterSetting, selectMask));
  printf("        internal const int SkipEnterOffset = %u;\n",
         (unsigned)offsetof(PrinterSetting, skipEnter));
  printf("        internal const int SkipExitOffset = %u;\n",
         (unsigned)offsetof(PrinterSetting, skipExit));
  puts("");
  puts("        // Name, selection bit, switch, bit, inverted, offset in PrinterSetting.");
  puts("        internal static readonly OptionRow[] Options =");
  puts("        {");
  for (i = 0; i < PRNCFG_OPTION_COUNT; ++i) {
    const PrncfgOption* o = &kPrncfgOptions[i];
    fputs("            new OptionRow(", stdout);
    PrintLiteral(o->name);
    printf(", 0x%08Xu, %u, %u, %s, %u),\n", (unsigned)o->selectBit, (unsigned)o->switchNumber,
           (unsigned)o->bit, o->polarity == PRNCFG_POLARITY_INVERTED ? "true" : "false",
           (unsigned)o->offset);
  }
  puts("        };");
  puts("");
  {
    /* The text the header gives a value that is no result code; 0 is none. */
    const PrncfgResultText unknown = PrncfgDescribeResult(0);
    fputs("        internal const string UnknownName = ", stdout);
    PrintLiteral(unknown.name);
    puts(";");
    fputs("        internal const string UnknownMeaning = ", stdout);
    PrintLiteral(unknown.meaning);
    puts(";");
  }
  puts("");
  puts("        // Code, name, meaning.");
  puts("        internal static readonly ResultRow[] Results =");
  puts("        {");
  for (i = 0; i < resultCount; ++i) {
    printf("            new ResultRow(%d, ", (int)kPrncfgResults[i].code);
    PrintLiteral(kPrncfgResults[i].name);
    fputs(", ", stdout);
    PrintLiteral(kPrncfgResults[i].meaning);
    puts("),");
  }
  puts("        };");
  puts("    }");
  puts("}");
  return ferror(stdout) ? 1 : 0;
}
