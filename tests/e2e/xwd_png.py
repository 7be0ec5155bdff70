"""Turns an X window dump (xwd, 24/32-bit ZPixmap) into a PNG, and writes PNGs of RGB rows, with
the standard library only."""
import struct
import zlib


def xwd_to_png(xwd_path, png_path):
    with open(xwd_path, "rb") as f:
        width, height, rows = read_xwd(f.read())
    write_png(png_path, width, height, rows)


def read_xwd(data):
    """Width, height and the rows of an X window dump as write_png takes them."""
    header = struct.unpack(">25I", data[:100])
    header_size, _version, pixmap_format, depth, width, height = header[:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    ncolors = header[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError(f"unsupported xwd: format {pixmap_format}, {bits_per_pixel} bpp")
    pixels = data[header_size + ncolors * 12:]
    rows = bytearray()
    for y in range(height):
        step = bits_per_pixel // 8
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        rows.append(0)
        rgb = bytearray(width * 3)
        if byte_order == 0:  # LSB first: B G R (x)
            rgb[0::3] = line[2::step]
            rgb[1::3] = line[1::step]
            rgb[2::3] = line[0::step]
        else:
            first = step - 3
            rgb[0::3] = line[first::step]
            rgb[1::3] = line[first + 1::step]
            rgb[2::3] = line[first + 2::step]
        rows += rgb
    return width, height, rows


def write_png(png_path, width, height, rows):
    """`rows`: per row a filter byte (0) and width × 3 bytes of red, green, blue."""

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(png_path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    import sys

    if len(sys.argv) != 3:
        sys.exit("usage: xwd_png.py <in.xwd> <out.png>")
    xwd_to_png(sys.argv[1], sys.argv[2])
