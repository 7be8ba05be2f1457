#!/usr/bin/env python3
"""Draws the app's own raster images (splash collage, sign-in background, default avatar).

Plain Python, no imaging library: each image is computed pixel by pixel and written as PNG.
Run it after changing a drawing; the PNGs are committed under assets/images.
"""
import math, os, struct, zlib

def png(path, w, h, pixel):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            r, g, b, a = pixel(x, y)
            raw += bytes((max(0, min(255, int(r))), max(0, min(255, int(g))), max(0, min(255, int(b))), max(0, min(255, int(a)))))
    def chunk(t, d):
        c = struct.pack(">I", len(d)) + t + d
        return c + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)

def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))

ACCENT = (167, 139, 250)
DEEP = (124, 58, 237)
LIGHT = (196, 176, 253)

def collage(x, y, w=720, h=1280):
    # A grid of tilted poster tiles in violet and grey tones.
    ang = math.radians(-12)
    u = x * math.cos(ang) - y * math.sin(ang)
    v = x * math.sin(ang) + y * math.cos(ang)
    cw, ch, gap = 150, 220, 14
    col, row = math.floor(u / (cw + gap)), math.floor(v / (ch + gap))
    fu, fv = u - col * (cw + gap), v - row * (ch + gap)
    if fu > cw or fv > ch:
        return (10, 10, 10, 255)
    seed = (col * 73856093) ^ (row * 19349663)
    t = ((seed >> 3) % 100) / 100.0
    base = mix(mix(DEEP, LIGHT, t), (40, 40, 48), 0.35 + 0.4 * ((seed >> 9) % 10) / 10)
    shade = 0.55 + 0.45 * (1 - fv / ch)
    fade = 0.35 + 0.65 * (1 - abs(y - h / 2) / (h / 2)) ** 0.7
    c = tuple(ch_ * shade * fade for ch_ in base)
    return (*c, 255)

def auth_bg(x, y, w=1280, h=800):
    t = y / h
    glow = math.exp(-(((x - w * 0.7) / (w * 0.45)) ** 2 + ((y - h * 0.15) / (h * 0.5)) ** 2))
    base = mix((14, 12, 22), (6, 6, 8), t)
    c = mix(base, DEEP, 0.45 * glow)
    return (*c, 255)

def avatar(x, y, s=256):
    cx = cy = s / 2
    d = math.hypot(x - cx, y - cy)
    if d > s / 2:
        return (0, 0, 0, 0)
    bg = mix((34, 34, 40), (20, 20, 24), y / s)
    head = math.hypot(x - cx, y - s * 0.40) < s * 0.17
    body = math.hypot((x - cx) / 1.25, y - s * 0.92) < s * 0.33
    c = (120, 120, 132) if head or body else bg
    return (*c, 255)

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "images")
os.makedirs(here, exist_ok=True)
png(os.path.join(here, "colagg.png"), 720, 1280, collage)
png(os.path.join(here, "auth_bg.png"), 1280, 800, auth_bg)
png(os.path.join(here, "default_avatar.png"), 256, 256, avatar)
