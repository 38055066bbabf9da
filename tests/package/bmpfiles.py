"""BMP files for the packaging tests, written and read by the published format rules:
inputs in several pixel formats and header forms, and a reader for the 24-bit BI_RGB
files that the consumer example writes. Pixels are 0xRRGGBB, rows top to bottom."""
import struct


def _stride(width, bits):
    return (width * bits + 31) // 32 * 4


def _pack_row(indices, bits):
    """Palette indices packed most significant bits first, padded to 4 bytes."""
    out = bytearray()
    per_byte = 8 // bits
    for start in range(0, len(indices), per_byte):
        byte = 0
        for i, value in enumerate(indices[start:start + per_byte]):
            byte |= value << (8 - bits * (i + 1))
        out.append(byte)
    return bytes(out) + bytes(_stride(len(indices), bits) - len(out))


def _rle8(rows_bottom_up):
    """A BI_RLE8 stream: each row as runs of up to 255 equal indices."""
    out = bytearray()
    for row in rows_bottom_up:
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and run < 255 and row[x + run] == row[x]:
                run += 1
            out += bytes((run, row[x]))
            x += run
        out += b"\x00\x00"
    out[-2:] = b"\x00\x01"
    return bytes(out)


def write_bmp(path, pixels, bits, palette=(), rle8=False, core=False):
    """Writes rows of pixels (palette indices when bits <= 8, else 0xRRGGBB) as a
    bottom-up BMP file with a 40-byte header, or a 12-byte core header."""
    height, width = len(pixels), len(pixels[0])
    bottom_up = list(reversed(pixels))
    if rle8:
        bits_data = _rle8(bottom_up)
    elif bits <= 8:
        bits_data = b"".join(_pack_row(row, bits) for row in bottom_up)
    else:
        pad = bytes(_stride(width, 24) - 3 * width)
        bits_data = b"".join(
            b"".join(struct.pack("<BBB", p & 0xFF, p >> 8 & 0xFF, p >> 16) for p in row) + pad
            for row in bottom_up)
    if core:
        header = struct.pack("<IHHHH", 12, width, height, 1, bits)
        table = b"".join(struct.pack("<BBB", c & 0xFF, c >> 8 & 0xFF, c >> 16) for c in palette)
    else:
        header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 1 if rle8 else 0,
                             len(bits_data), 2835, 2835, len(palette), 0)
        table = b"".join(struct.pack("<BBBB", c & 0xFF, c >> 8 & 0xFF, c >> 16, 0) for c in palette)
    offset = 14 + len(header) + len(table)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(bits_data), 0, 0, offset))
        f.write(header + table + bits_data)


def read_bmp24(path):
    """(width, height, rows top to bottom) of a bottom-up 24-bit BI_RGB BMP file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: no BMP file header")
    (offset,) = struct.unpack_from("<I", data, 10)
    size, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if size < 40 or bits != 24 or compression != 0 or width <= 0 or height <= 0:
        raise ValueError(f"{path}: not a bottom-up 24-bit BI_RGB image")
    stride = _stride(width, 24)
    if len(data) < offset + stride * height:
        raise ValueError(f"{path}: {len(data)} bytes, too short for its pixels")
    rows = []
    for y in range(height):
        at = offset + y * stride
        rows.append([data[at + 3 * x + 2] << 16 | data[at + 3 * x + 1] << 8 | data[at + 3 * x]
                     for x in range(width)])
    rows.reverse()
    return width, height, rows
