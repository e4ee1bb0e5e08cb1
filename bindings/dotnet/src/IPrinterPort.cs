namespace Prncfg
{
    /// <summary>
    /// A program's own connection to the printer, for
    /// <see cref="Printer.Open(IPrinterPort, int)"/>: a point-of-sale program
    /// usually owns its serial port or socket. The binding calls it on the
    /// thread of the printer's operation, one call at a time.
    /// </summary>
    /// <remarks>
    /// An exception thrown by either method ends the operation with a
    /// <see cref="PrncfgException"/> whose code is <see cref="Results.Port"/>
    /// and whose inner exception is the one thrown.
    /// </remarks>
    public interface IPrinterPort
    {
        /// <summary>
        /// Waits up to <paramref name="timeoutMs"/> for the printer's first
        /// byte, then stores what arrived in <paramref name="buffer"/>, ending
        /// early once the bytes end in 0x00 (every reply's last byte) or the
        /// line has been quiet for a moment.
        /// </summary>
        /// <param name="buffer">Receives the bytes; at most its length.</param>
        /// <param name="timeoutMs">What is left of the printer's timeout for this reply.</param>
        /// <returns>The number of bytes stored; 0 when none came yet.</returns>
        int Read(byte[] buffer, int timeoutMs);

        /// <summary>Sends the leading bytes of <paramref name="data"/> that the connection takes now.</summary>
        /// <param name="data">The bytes to send.</param>
        /// <param name="length">How many of them, from the first.</param>
        /// <param name="timeoutMs">The printer's timeout.</param>
        /// <returns>The number of bytes taken; 0 when the connection is busy (the library
        /// offers them again after a pause).</returns>
        int Write(byte[] data, int length, int timeoutMs);
    }
}
