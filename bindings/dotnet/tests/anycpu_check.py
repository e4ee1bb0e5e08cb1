#!/usr/bin/env python3
"""Checks that an assembly is AnyCPU, loadable by 32-bit and 64-bit processes:
a PE32 image for machine i386 whose CLR header says IL only, with neither
32-bit required nor 32-bit preferred. A 32-bit-only or 64-bit-only build
would load in one kind of process and fail in the other.

    anycpu_check.py ASSEMBLY
"""
import struct
import sys

IL_ONLY, REQUIRES_32BIT, PREFERS_32BIT = 0x1, 0x2, 0x20000
CLR_DIRECTORY = 14


def clr_facts(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", image, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rva, _ = struct.unpack_from("<II", image, directories + 8 * CLR_DIRECTORY)
    table = optional + optional_size
    for i in range(sections):
        _, size, address, raw_size, raw = struct.unpack_from("<8sIIII", image, table + 40 * i)
        if address <= rva < address + max(size, raw_size):
            flags = struct.unpack_from("<I", image, raw + rva - address + 16)[0]
            return machine, magic, flags
    raise ValueError("no CLR header")


def main():
    with open(sys.argv[1], "rb") as f:
        machine, magic, flags = clr_facts(f.read())
    problems = []
    if machine != 0x14C or magic != 0x10B:
        problems.append("machine 0x%X, optional header 0x%X (AnyCPU is i386, PE32)" % (machine, magic))
    if not flags & IL_ONLY:
        problems.append("not IL only")
    if flags & (REQUIRES_32BIT | PREFERS_32BIT):
        problems.append("marked 32-bit (flags 0x%X)" % flags)
    if problems:
        print("%s is not AnyCPU: %s" % (sys.argv[1], "; ".join(problems)))
        return 1
    print("%s: AnyCPU (CLR flags 0x%X)" % (sys.argv[1], flags))
    return 0


if __name__ == "__main__":
    sys.exit(main())
