// The test program's own assertions and runner: each case runs to its first
// failed check or unexpected exception, and the program ends with
// "N passed, N failed" and a non-zero status on a failure.
using System;
using System.Collections.Generic;
using System.Linq;

namespace Prncfg.Tests
{
    internal sealed class CheckFailed : Exception
    {
        internal CheckFailed(string message) : base(message) { }
    }

    internal static class Check
    {
        internal static void True(bool condition, string what)
        {
            if (!condition)
            {
                throw new CheckFailed(what);
            }
        }

        internal static void Equal<T>(T expected, T actual, string what)
        {
            if (!EqualityComparer<T>.Default.Equals(expected, actual))
            {
                throw new CheckFailed(what + ": expected " + expected + ", got " + actual);
            }
        }

        internal static void Sequence<T>(IEnumerable<T> expected, IEnumerable<T> actual, string what)
        {
            if (!expected.SequenceEqual(actual))
            {
                throw new CheckFailed(what + ": expected [" + string.Join(", ", expected) + "], got [" +
                                      string.Join(", ", actual) + "]");
            }
        }

        // The entries in the dictionary's own order, "5=00000100".
        internal static string Entries<TKey, TValue>(IDictionary<TKey, TValue> entries)
        {
            return string.Join(" ", entries.Select(e => e.Key + "=" + e.Value));
        }

        // Exactly T, not a subclass, so that a test names the exception it means.
        internal static T Throws<T>(Action action, string what) where T : Exception
        {
            try
            {
                action();
            }
            catch (Exception e)
            {
                if (e.GetType() == typeof(T))
                {
                    return (T)e;
                }
                throw new CheckFailed(what + ": expected " + typeof(T).Name + ", got " + e.GetType().Name +
                                      ": " + e.Message);
            }
            throw new CheckFailed(what + ": expected " + typeof(T).Name + ", nothing was thrown");
        }
    }

    internal static class Runner
    {
        internal static int Run(IList<KeyValuePair<string, Action>> cases)
        {
            int passed = 0;
            int failed = 0;
            foreach (KeyValuePair<string, Action> test in cases)
            {
                try
                {
                    test.Value();
                    ++passed;
                    Console.WriteLine("ok    " + test.Key);
                }
                catch (Exception e)
                {
                    ++failed;
                    Console.WriteLine("FAIL  " + test.Key + ": " +
                                      (e is CheckFailed ? e.Message : e.ToString()));
                }
            }
            Console.WriteLine(passed + " passed, " + failed + " failed");
            return failed == 0 ? 0 : 1;
        }
    }
}
