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
        }

        /// <summary>The port library's result, one of the PRNCFG_PORT_ERR_* codes of prncfg_port.h.</summary>
        public int Code { get; private set; }
    }
}
