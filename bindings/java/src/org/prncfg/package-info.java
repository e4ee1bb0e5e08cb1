/**
 * Reading and changing the memory switches and printer options of thermal
 * receipt printers through libprncfg and libprncfg-port.
 *
 * <p>{@link org.prncfg.Printer} is the entry point: {@link
 * org.prncfg.Printer#open(String, int)} opens a port by URI as the prncfg utility
 * does, {@link org.prncfg.Printer#over(org.prncfg.PrinterPort, int)} works over a
 * connection the program owns. Errors are {@link org.prncfg.PrncfgException}s:
 * {@link org.prncfg.PortException} when a port cannot be opened, {@link
 * org.prncfg.PrinterException} when an operation fails and {@link
 * org.prncfg.ReadBackException} when the printer does not hold what was written.
 */
package org.prncfg;
