"""Draws what a user saves with Win+Shift+S from a service's two-factor page: a browser window
with some text and, inside a card, the QR code of a link. The code comes from the qrencode
command; the picture is written as a PNG with the standard library only."""
import subprocess

import xwd_png

WIDTH, HEIGHT = 1280, 800


class _Canvas:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.pixels = bytearray(bytes(colour) * (width * height))

    def fill(self, x, y, width, height, colour):
        line = bytes(colour) * width
        for row in range(y, y + height):
            start = (row * self.width + x) * 3
            self.pixels[start:start + width * 3] = line

    def rows(self):
        out = bytearray()
        stride = self.width * 3
        for row in range(self.height):
            out.append(0)
            out += self.pixels[row * stride:(row + 1) * stride]
        return out


def _modules(text):
    """The QR code's modules as rows of booleans (dark), without a quiet zone."""
    art = subprocess.run(["qrencode", "-t", "ASCII", "-m", "0", "-l", "M", "-o", "-", text],
                         check=True, capture_output=True, text=True).stdout
    return [[line[i] == "#" for i in range(0, len(line), 2)] for line in art.splitlines() if line]


def write(text, png_path, module_px=5):
    canvas = _Canvas(WIDTH, HEIGHT, (243, 244, 246))
    # Browser chrome: tab strip, address bar.
    canvas.fill(0, 0, WIDTH, 84, (222, 225, 230))
    canvas.fill(12, 8, 260, 34, (255, 255, 255))
    canvas.fill(24, 20, 180, 10, (95, 99, 104))
    canvas.fill(120, 48, 900, 28, (255, 255, 255))
    canvas.fill(136, 57, 320, 10, (128, 134, 139))
    # The service's page header and a column of text to the left.
    canvas.fill(0, 84, WIDTH, 56, (36, 41, 47))
    canvas.fill(32, 104, 120, 16, (255, 255, 255))
    for i, length in enumerate((300, 260, 280, 180, 240, 290, 150)):
        canvas.fill(40, 190 + i * 28, length, 12, (110, 118, 129))
    # The card with the heading, the code and the key written out below it.
    card_x, card_y, card_w, card_h = 420, 170, 520, 580
    canvas.fill(card_x - 1, card_y - 1, card_w + 2, card_h + 2, (208, 215, 222))
    canvas.fill(card_x, card_y, card_w, card_h, (255, 255, 255))
    canvas.fill(card_x + 32, card_y + 28, 340, 20, (31, 35, 40))
    canvas.fill(card_x + 32, card_y + 64, 420, 10, (110, 118, 129))
    canvas.fill(card_x + 32, card_y + 82, 380, 10, (110, 118, 129))
    modules = _modules(text)
    size = len(modules) * module_px
    qr_x, qr_y = card_x + (card_w - size) // 2, card_y + 120
    for row, line in enumerate(modules):
        for col, dark in enumerate(line):
            if dark:
                canvas.fill(qr_x + col * module_px, qr_y + row * module_px, module_px,
                            module_px, (0, 0, 0))
    canvas.fill(card_x + 32, qr_y + size + 32, 300, 10, (110, 118, 129))
    canvas.fill(card_x + 32, card_y + card_h - 64, 110, 36, (31, 136, 61))
    xwd_png.write_png(png_path, WIDTH, HEIGHT, canvas.rows())
    return png_path
