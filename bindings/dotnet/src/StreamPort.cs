// A Stream as the printer's port, read with the utility's timing: the first
// byte is waited for up to the timeout, then bytes are collected until they
// end in NUL (every reply's last byte), the line has been quiet for a short
// gap, the buffer is full or one timeout has passed since the first byte. A
// peer that closes the stream hands over what it sent first; the next read
// reports the loss.
using System;
using System.Diagnostics;
using System.IO;
using System.Net.Sockets;

namespace Prncfg
{
    internal sealed class StreamPort : IPrinterPort
    {
        // A socket delivers a reply in one or a few bursts; a serial line of
        // unknown speed is given the gap of one and a half characters at
        // 1200 baud, which also joins the characters of faster lines.
        private const int SocketGapMs = 2;
        private const int LineGapMs = 13;
        // A device still sending after this long while stale input is
        // dropped is not waiting for a command.
        private const int DiscardLimitMs = 1000;

        private readonly Stream stream;
        private readonly int gapMs;
        private bool closed;

        internal StreamPort(Stream stream)
        {
            this.stream = stream;
            gapMs = stream is NetworkStream ? SocketGapMs : LineGapMs;
        }

        internal static void Check(Stream stream)
        {
            if (stream == null)
            {
                throw new ArgumentNullException("stream");
            }
            if (!stream.CanRead || !stream.CanWrite || !stream.CanTimeout)
            {
                throw new ArgumentException(
                    "The stream must be readable, writable and support timeouts (CanTimeout), as a " +
                        "SerialPort.BaseStream or a NetworkStream does.",
                    "stream");
            }
        }

        public int Read(byte[] buffer, int timeoutMs)
        {
            if (closed)
            {
                throw new IOException("The printer closed the connection.");
            }
            int count = ReadSome(buffer, 0, buffer.Length, Math.Max(1, timeoutMs));
            if (count <= 0)
            {
                return 0;
            }
            Stopwatch collecting = Stopwatch.StartNew();
            while (count < buffer.Length && buffer[count - 1] != 0 && !closed &&
                   collecting.ElapsedMilliseconds < timeoutMs)
            {
                int more = ReadSome(buffer, count, buffer.Length - count, gapMs);
                if (more <= 0)
                {
                    break;
                }
                count += more;
            }
            return count;
        }

        public int Write(byte[] data, int length, int timeoutMs)
        {
            stream.WriteTimeout = Math.Max(1, timeoutMs);
            stream.Write(data, 0, length);
            stream.Flush();
            return length;
        }

        // Drops the bytes that are waiting, so that a late reply is not taken for the next one.
        internal void Discard()
        {
            byte[] scrap = new byte[4096];
            Stopwatch discarding = Stopwatch.StartNew();
            while (!closed && ReadSome(scrap, 0, scrap.Length, 1) > 0)
            {
                if (discarding.ElapsedMilliseconds > DiscardLimitMs)
                {
                    throw new IOException(
                        "The peer kept sending without a pause; it does not behave like a printer waiting for a command.");
                }
            }
        }

        // Bytes read within waitMs: 0 for none (a timeout), -1 once the stream ended.
        private int ReadSome(byte[] buffer, int offset, int size, int waitMs)
        {
            NetworkStream network = stream as NetworkStream;
            if (network != null && waitMs <= 1 && !network.DataAvailable)
            {
                return 0;
            }
            stream.ReadTimeout = Math.Max(1, waitMs);
            int count;
            try
            {
                count = stream.Read(buffer, offset, size);
            }
            catch (TimeoutException)
            {
                return 0;
            }
            catch (IOException e)
            {
                SocketException socket = e.InnerException as SocketException;
                if (socket != null && (socket.SocketErrorCode == SocketError.TimedOut ||
                                       socket.SocketErrorCode == SocketError.WouldBlock))
                {
                    return 0;
                }
                throw;
            }
            if (count == 0)
            {
                closed = true;
                return -1;
            }
            return count;
        }
    }
}
