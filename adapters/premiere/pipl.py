#!/usr/bin/env python3
"""Writes the PiPL resource of one Premiere plug-in build.

usage: pipl.py OUTPUT NAME MATCH_NAME TEXT

Little-endian: int16 version 1, int32 0, int32 property count, then each
property: vendor and key (four characters each, stored last character
first), int32 0, int32 length of the data padded to a multiple of 4, the
data and its zero padding. Strings are stored with a length byte first.
"""
import struct
import sys

CATEGORY = "Veltrane Tintwell"


def code(text):
    assert len(text) == 4
    return text[::-1].encode("ascii")


def pascal(text):
    data = text.encode("cp1252")
    assert len(data) <= 255, text
    return bytes([len(data)]) + data


def prop(vendor, key, data):
    padded = data + bytes(-len(data) % 4)
    return code(vendor) + code(key) + struct.pack("<ii", 0, len(padded)) + padded


def pipl(name, match_name, text):
    properties = [
        prop("8BIM", "kind", code("SPFX")),
        prop("8BIM", "name", pascal(name)),
        prop("8BIM", "eMNA", pascal(match_name)),
        prop("8BIM", "catg", pascal(CATEGORY)),
        prop("8BIM", "ePVR", bytes([2, 0, 2, 0])),
        prop("PrMr", "TEXT", pascal(text)),
        prop("PrMr", "pOPT", bytes([1, 0, 0, 0, 0, 0, 0x0A, 0]) + bytes(8)),
    ]
    return struct.pack("<hii", 1, 0, len(properties)) + b"".join(properties)


def main():
    output, name, match_name, text = sys.argv[1:5]
    with open(output, "wb") as f:
        f.write(pipl(name, match_name, text))


if __name__ == "__main__":
    main()
