// A C# host of the packaged Prncfg.Net.dll: sets bit 3 of switch 5 on the
// printer of args[0] and prints the switch read back.
using System;
using System.Collections.Generic;
using Prncfg;

class DotnetHost
{
    static void Main(string[] args)
    {
        using (Printer printer = Printer.Open(args[0]))
        {
            printer.WriteSwitches(new Dictionary<int, string> { [5] = "22222122" });
            Console.WriteLine("switch 5: " + printer.ReadSwitches(5)[5]);
        }
    }
}
