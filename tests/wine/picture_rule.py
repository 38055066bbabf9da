"""The pixels the picture window must show, computed from res/picture.bmp alone: the
BI_RLE8 stream decoded, then stretched as the platform's StretchBlt does in its default
BLACKONWHITE mode (nearest source pixel when enlarging, bitwise AND of the source pixels
that fall on one destination pixel when shrinking)."""
import os
import re
import struct


def read_bmp_rle8(path):
    """(width, height, rows top to bottom of 0xRRGGBB) of an 8-bit BI_RLE8 BMP file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: no BMP file header")
    (off_bits,) = struct.unpack_from("<I", data, 10)
    (size, width, height, planes, bits, compression, size_image, _, _, clr_used) = \
        struct.unpack_from("<IiiHHIIiiI", data, 14)
    if size != 40 or bits != 8 or compression != 1 or height <= 0 or planes != 1:
        raise ValueError(f"{path}: not a bottom-up 8-bit BI_RLE8 image")
    colours = clr_used or 256
    table = []
    for i in range(colours):
        b, g, r, _ = data[14 + size + 4 * i:14 + size + 4 * i + 4]
        table.append((r << 16) | (g << 8) | b)
    indices = decode_rle8(data[off_bits:off_bits + size_image], width, height)
    rows = [[table[i] for i in row] for row in indices]
    rows.reverse()  # the stream starts with the bottom row
    return width, height, rows


def read_bmp(path):
    """(width, height, rows top to bottom of 0xRRGGBB) of a bottom-up BMP file the
    converter writes: 8-bit BI_RLE8, plain 8-bit or plain 24-bit."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: no BMP file header")
    (off_bits,) = struct.unpack_from("<I", data, 10)
    (size, width, height, _, bits, compression, _, _, _, clr_used) = struct.unpack_from("<IiiHHIIiiI", data, 14)
    if compression == 1:
        return read_bmp_rle8(path)
    if compression != 0 or bits not in (8, 24) or height <= 0:
        raise ValueError(f"{path}: not a bottom-up BI_RLE8, 8-bit or 24-bit image")
    stride = (width * bits + 31) // 32 * 4
    rows = []
    if bits == 24:
        for y in range(height):
            row = data[off_bits + y * stride:off_bits + y * stride + 3 * width]
            rows.append([(row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x] for x in range(width)])
    else:
        colours = clr_used or 256
        table = []
        for i in range(colours):
            b, g, r, _ = data[14 + size + 4 * i:14 + size + 4 * i + 4]
            table.append((r << 16) | (g << 8) | b)
        for y in range(height):
            row = data[off_bits + y * stride:off_bits + y * stride + width]
            rows.append([table[i] for i in row])
    rows.reverse()
    return width, height, rows


def read_picture_table(res_dir):
    """The build's pictures, [(id, width, height, file name)] by ascending height, and
    whether they are crisp, from the splash_pictures.h beside them (the shipped table
    when the folder has none)."""
    path = os.path.join(res_dir, "splash_pictures.h")
    if not os.path.exists(path):
        return [(101, 192, 560, "picture.bmp")], False
    with open(path) as f:
        text = f.read()
    crisp = re.search(r"#define SPLASH_PICTURE_CRISP (\d+)", text).group(1) == "1"
    table = re.search(r"#define SPLASH_PICTURES \{(.*)\}", text).group(1)
    entries = [tuple(int(v) for v in m) for m in re.findall(r"\{(\d+), (\d+), (\d+)\}", table)]
    if not crisp:
        return [(101, 192, 560, "picture.bmp")], False
    return [(i, w, h, f"picture-{h}.bmp") for i, w, h in entries], True


def choose_picture(table, cy):
    """The shortest picture at least as tall as the window, else the tallest."""
    for entry in table:
        if entry[2] >= cy:
            return entry
    return table[-1]


def decode_rle8(stream, width, height):
    """Rows of colour indices, bottom row first, from a BI_RLE8 stream. Pixels the
    stream skips stay index 0."""
    rows = [[0] * width for _ in range(height)]
    x = y = pos = 0
    while pos + 1 < len(stream):
        count, value = stream[pos], stream[pos + 1]
        pos += 2
        if count:
            for _ in range(count):
                if x < width and y < height:
                    rows[y][x] = value
                x += 1
        elif value == 0:
            x, y = 0, y + 1
        elif value == 1:
            return rows
        elif value == 2:
            x, y = x + stream[pos], y + stream[pos + 1]
            pos += 2
        else:
            for i in range(value):
                if x < width and y < height:
                    rows[y][x] = stream[pos + i]
                x += 1
            pos += value + (value & 1)
    raise ValueError("RLE8 stream has no end-of-bitmap code")


def source_groups(src, dst):
    """For each destination index, the source indices it shows. Enlarging: the one
    source pixel floor((d + 0.5) * src / dst), exact ties going down. Shrinking: every
    source pixel s with floor((s + 0.5) * dst / src) == d."""
    if dst >= src:
        # ceil((2d + 1) * src / (2 * dst)) - 1, in integers
        return [[((2 * d + 1) * src + 2 * dst - 1) // (2 * dst) - 1] for d in range(dst)]
    groups = [[] for _ in range(dst)]
    for s in range(src):
        groups[((2 * s + 1) * dst) // (2 * src)].append(s)
    return groups


def stretched(rows, src_w, src_h, dst_w, dst_h, combine_and=True):
    """The source stretched to dst_w x dst_h, as rows of 0xRRGGBB."""
    xs, ys = source_groups(src_w, dst_w), source_groups(src_h, dst_h)
    out = []
    for group_y in ys:
        line = []
        for group_x in xs:
            if combine_and:
                value = 0xFFFFFF
                for sy in group_y:
                    row = rows[sy]
                    for sx in group_x:
                        value &= row[sx]
            else:
                value = rows[group_y[0]][group_x[0]]
            line.append(value)
        out.append(line)
    return out
