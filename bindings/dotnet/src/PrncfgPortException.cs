using System;
using System.IO;

namespace Prncfg
{
    /// <summary>
    /// The printer's port could not be opened: a malformed URI, no such
    /// device or host, a refused connection, no permission. The message is
    /// the port library's sentence saying what happened and what to do.
    /// </summary>
    public class PrncfgPortException : IOException
    {
        /// <summary>Makes the exception for a result of PrncfgPortOpen and its message.</summary>
        /// <param name="code">The port library's negative result.</param>
        /// <param name="message">What happened and what to do, in one sentence.</param>
        public PrncfgPortException(int code, string message) : base(message)
        {
            Code = code;
            Name = "unknown";
            foreach (ResultRow row in NativeTables.PortResults)
            {
                if (row.Code == code)
                {
                    Name = row.Name;
                }
            }
        }

        /// <summary>The port library's result, one of the PRNCFG_PORT_ERR_* codes of prncfg_port.h
        /// (<see cref="PortResults"/>).</summary>
        public int Code { get; private set; }

        /// <summary>The result's name in prncfg_port.h, for example <c>PRNCFG_PORT_ERR_NOT_FOUND</c>;
        /// <c>unknown</c> for a code the port library does not return.</summary>
        public string Name { get; private set; }
    }
}
