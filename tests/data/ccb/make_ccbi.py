#!/usr/bin/env python3
"""Writes the .ccbi fixtures of the CCB reader's tests into this folder.

A small writer of the format of our own: a bit writer (least significant bit first),
Elias-gamma integers (unsigned and signed), floats by their type byte, big-endian
length-prefixed strings, the string cache, sequences with their callback and sound channels,
and node records with animated properties and properties of all 28 types. It checks itself
first against bytes worked out by hand, then writes one document per standard loader, a
document with a sub-document, the self-embedding and looping documents, a script-controlled
pair, the timeline documents, the bad inputs and the documents at the nesting limits. Images
and the sprite sheet are drawn with PIL; the sound is the audio tests' ramp; the bitmap font
is the text tests'.

Run it with the system Python (PIL comes from python3-pil) after changing it.
"""
import os
import plistlib
import shutil
import struct

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)

# Property type codes.
(POSITION, SIZE, POINT, POINT_LOCK, SCALE_LOCK, DEGREES, INTEGER, FLOAT, FLOAT_VAR, CHECK,
 SPRITEFRAME, TEXTURE, BYTE, COLOR3, COLOR4F_VAR, FLIP, BLEND_MODE, FNT_FILE, TEXT, FONT_TTF,
 INTEGER_LABELED, BLOCK, ANIMATION, CCB_FILE, STRING, BLOCK_CONTROL, FLOAT_SCALE, FLOAT_XY) = range(28)


class BitWriter:
    """Bits least significant first; integers byte-aligned after their last bit."""

    def __init__(self):
        self.out = bytearray()
        self.bit = 0

    def put_bit(self, value):
        if self.bit == 0:
            self.out.append(0)
        if value:
            self.out[-1] |= 1 << self.bit
        self.bit = (self.bit + 1) % 8

    def align(self):
        self.bit = 0

    def uint(self, value):
        self.gamma(value + 1)

    def sint(self, value):
        self.gamma(2 * value + 1 if value >= 0 else -2 * value)

    def gamma(self, v):
        assert v >= 1
        n = v.bit_length() - 1
        for _ in range(n):
            self.put_bit(0)
        self.put_bit(1)
        for i in range(n - 1, -1, -1):
            self.put_bit((v >> i) & 1)
        self.align()

    def raw(self, data):
        self.align()
        self.out += data

    def byte(self, value):
        self.raw(bytes([value & 0xFF]))

    def float(self, value, type_byte=None):
        if type_byte is None:
            type_byte = {0.0: 0, 1.0: 1, -1.0: 2, 0.5: 3}.get(value)
            if type_byte is None and float(value).is_integer() and abs(value) < 1 << 20:
                type_byte = 4
            if type_byte is None:
                type_byte = 5
        self.byte(type_byte)
        if type_byte == 4:
            self.sint(int(value))
        elif type_byte >= 5:
            self.raw(struct.pack('<f', value))

    def string(self, data):
        if isinstance(data, str):
            data = data.encode('utf-8')
        self.raw(struct.pack('>H', len(data)) + data)


def self_check():
    for value, expected in ((0, b'\x01'), (5, b'\x0c')):
        w = BitWriter()
        w.uint(value)
        assert bytes(w.out) == expected, (value, w.out)
    w = BitWriter()
    w.sint(-1)
    assert bytes(w.out) == b'\x02'
    w = BitWriter()
    w.float(0.5)
    assert bytes(w.out) == b'\x03'
    w = BitWriter()
    w.string(b'a\x00b')
    assert bytes(w.out) == b'\x00\x03a\x00b'
    assert Document().bytes()[:5] == b'ibcc\x0c'


class Node:
    def __init__(self, cls, props=(), extra=(), children=(), anims=(), assign=(0, ''), controller=''):
        self.cls = cls
        self.props = list(props)      # (type, name, value[, platform])
        self.extra = list(extra)
        self.children = list(children)
        self.anims = list(anims)      # (sequence id, [(name, type, [keyframes])])
        self.assign = assign
        self.controller = controller


class Document:
    def __init__(self, root=None, sequences=(), autoplay=-1, js=False, version=5, magic=b'ibcc'):
        self.root = root or Node('CCNode')
        self.sequences = list(sequences)  # dicts: duration, name, id, chained, callbacks, sounds
        self.autoplay = autoplay
        self.js = js
        self.version = version
        self.magic = magic
        self.cache = []

    def s(self, text):
        if text not in self.cache:
            self.cache.append(text)
        return self.cache.index(text)

    def collect(self, node):
        self.s(node.cls)
        if self.js:
            self.s(node.controller)
        self.s(node.assign[1])
        for _, props in node.anims:
            for name, ptype, keyframes in props:
                self.s(name)
                for kf in keyframes:
                    if ptype == SPRITEFRAME:
                        self.s(kf['value'][0])
                        self.s(kf['value'][1])
        for prop in node.props + node.extra:
            self.s(prop[1])
            ptype, value = prop[0], prop[2]
            for text in strings_of(ptype, value):
                self.s(text)
        for child in node.children:
            self.collect(child)

    def bytes(self):
        for seq in self.sequences:
            self.s(seq['name'])
            for _, name, _ in seq.get('callbacks', []):
                self.s(name)
            for sound in seq.get('sounds', []):
                self.s(sound[1])
        self.collect(self.root)
        w = BitWriter()
        w.raw(self.magic)
        w.uint(self.version)
        w.byte(1 if self.js else 0)
        w.uint(len(self.cache))
        for text in self.cache:
            w.string(text)
        w.uint(len(self.sequences))
        for seq in self.sequences:
            w.float(seq['duration'])
            w.uint(self.s(seq['name']))
            w.uint(seq['id'])
            w.sint(seq.get('chained', -1))
            callbacks = seq.get('callbacks', [])
            w.uint(len(callbacks))
            for time, name, target in callbacks:
                w.float(time)
                w.uint(self.s(name))
                w.uint(target)
            sounds = seq.get('sounds', [])
            w.uint(len(sounds))
            for time, file, pitch, pan, gain in sounds:
                w.float(time)
                w.uint(self.s(file))
                w.float(pitch)
                w.float(pan)
                w.float(gain)
        w.sint(self.autoplay)
        self.write_node(w, self.root)
        return bytes(w.out)

    def write_node(self, w, node):
        w.uint(self.s(node.cls))
        if self.js:
            w.uint(self.s(node.controller))
        w.uint(node.assign[0])
        if node.assign[0]:
            w.uint(self.s(node.assign[1]))
        w.uint(len(node.anims))
        for seq_id, props in node.anims:
            w.uint(seq_id)
            w.uint(len(props))
            for name, ptype, keyframes in props:
                w.uint(self.s(name))
                w.uint(ptype)
                w.uint(len(keyframes))
                for kf in keyframes:
                    self.write_keyframe(w, ptype, kf)
        w.uint(len(node.props))
        w.uint(len(node.extra))
        for prop in node.props + node.extra:
            ptype, name, value = prop[0], prop[1], prop[2]
            platform = prop[3] if len(prop) > 3 else 0
            w.uint(ptype)
            w.uint(self.s(name))
            w.byte(platform)
            self.write_value(w, ptype, value)
        w.uint(len(node.children))
        for child in node.children:
            self.write_node(w, child)

    def write_keyframe(self, w, ptype, kf):
        w.float(kf['time'])
        easing = kf.get('easing', 1)
        w.uint(easing)
        if 2 <= easing <= 7:
            w.float(kf.get('opt', 2.0))
        value = kf.get('value')
        if ptype in (POSITION, SCALE_LOCK, FLOAT_XY):
            w.float(value[0])
            w.float(value[1])
        elif ptype == DEGREES:
            w.float(value)
        elif ptype in (CHECK, BYTE):
            w.byte(int(value))
        elif ptype == COLOR3:
            for channel in value:
                w.byte(channel)
        elif ptype == SPRITEFRAME:
            w.uint(self.s(value[0]))
            w.uint(self.s(value[1]))

    def write_value(self, w, ptype, value):
        if ptype in (POSITION, SIZE, SCALE_LOCK):
            w.float(value[0])
            w.float(value[1])
            w.uint(value[2])
        elif ptype in (POINT, POINT_LOCK, FLOAT_VAR, FLOAT_XY):
            w.float(value[0])
            w.float(value[1])
        elif ptype in (DEGREES, FLOAT):
            w.float(value)
        elif ptype in (INTEGER, INTEGER_LABELED):
            w.sint(value)
        elif ptype in (CHECK, BYTE):
            w.byte(int(value))
        elif ptype == FLIP:
            w.byte(int(value[0]))
            w.byte(int(value[1]))
        elif ptype == COLOR3:
            for channel in value:
                w.byte(channel)
        elif ptype == COLOR4F_VAR:
            for channel in value:
                w.float(channel)
        elif ptype == BLEND_MODE:
            w.uint(value[0])
            w.uint(value[1])
        elif ptype in (SPRITEFRAME, ANIMATION):
            w.uint(self.s(value[0]))
            w.uint(self.s(value[1]))
        elif ptype in (TEXTURE, FNT_FILE, TEXT, FONT_TTF, CCB_FILE, STRING):
            w.uint(self.s(value))
        elif ptype == BLOCK:
            w.uint(self.s(value[0]))
            w.uint(value[1])
        elif ptype == BLOCK_CONTROL:
            w.uint(self.s(value[0]))
            w.uint(value[1])
            w.uint(value[2])
        elif ptype == FLOAT_SCALE:
            w.float(value[0])
            w.uint(value[1])
        else:
            raise ValueError(ptype)


def strings_of(ptype, value):
    if ptype in (SPRITEFRAME, ANIMATION):
        return [value[0], value[1]]
    if ptype in (TEXTURE, FNT_FILE, TEXT, FONT_TTF, CCB_FILE, STRING):
        return [value]
    if ptype in (BLOCK, BLOCK_CONTROL):
        return [value[0]]
    return []


def save(name, document):
    data = document if isinstance(document, bytes) else document.bytes()
    with open(os.path.join(HERE, name), 'wb') as out:
        out.write(data)
    return data


# ---- images, sheet, animation, sound, font ----

def write_assets():
    os.makedirs(os.path.join(HERE, 'art'), exist_ok=True)
    for name, colour in (('red.png', (255, 0, 0, 255)), ('green.png', (0, 255, 0, 255)),
                         ('art/blue.png', (0, 0, 255, 255))):
        Image.new('RGBA', (8, 8), colour).save(os.path.join(HERE, name))
    sheet = Image.new('RGBA', (16, 8), (0, 0, 0, 0))
    sheet.paste(Image.new('RGBA', (8, 8), (255, 255, 0, 255)), (0, 0))
    sheet.paste(Image.new('RGBA', (8, 8), (0, 255, 255, 255)), (8, 0))
    sheet.save(os.path.join(HERE, 'cells.png'))
    frames = {}
    for index, name in enumerate(('cell_a.png', 'cell_b.png')):
        frames[name] = {'frame': '{{%d,0},{8,8}}' % (8 * index), 'offset': '{0,0}', 'rotated': False,
                        'sourceColorRect': '{{0,0},{8,8}}', 'sourceSize': '{8,8}'}
    with open(os.path.join(HERE, 'cells.plist'), 'wb') as out:
        plistlib.dump({'frames': frames, 'metadata': {'format': 2, 'textureFileName': 'cells.png'}}, out)
    with open(os.path.join(HERE, 'walk.plist'), 'wb') as out:
        plistlib.dump({'animations': {'walk': {'frames': [{'spriteframe': 'cell_a.png', 'delayUnits': 1},
                                                           {'spriteframe': 'cell_b.png', 'delayUnits': 1}],
                                                'delayPerUnit': 0.1}},
                       'properties': {'format': 2, 'spritesheets': ['cells.plist']}}, out)
    shutil.copy(os.path.join(DATA, 'audio', 'ramp_mono16.wav'), os.path.join(HERE, 'tick.wav'))
    for name in ('mono.fnt', 'mono.png'):
        shutil.copy(os.path.join(DATA, 'text', name), os.path.join(HERE, 'art', name))


# ---- documents ----

BASE_PROPS = [
    (POSITION, 'position', (50, 50, 4)),
    (POINT, 'anchorPoint', (0.5, 0.5)),
    (SIZE, 'contentSize', (10, 20, 0)),
    (SCALE_LOCK, 'scale', (1.5, 2, 1)),
    (DEGREES, 'rotation', 30),
    (DEGREES, 'rotationX', 5),
    (DEGREES, 'rotationY', 6),
    (FLOAT_XY, 'skew', (3, 4)),
    (INTEGER, 'tag', 42),
    (CHECK, 'visible', True),
    (CHECK, 'ignoreAnchorPointForPosition', False),
]

CUSTOM_PROPS = [
    (INTEGER, 'lives', 3),
    (INTEGER, 'lives', 4),
    (FLOAT, 'speed', 2.25),
    (STRING, 'label', 'hello'),
    (CHECK, 'boss', True),
]


def loader_documents():
    sprite_frame = ('', 'red.png')
    sheet_frame = ('cells.plist', 'cell_b.png')
    state_props = []
    for state in (1, 2, 3):
        state_props += [
            (STRING, 'title|%d' % state, 'T%d' % state),
            (FONT_TTF, 'titleTTF|%d' % state, 'DejaVu Sans'),
            (FLOAT_SCALE, 'titleTTFSize|%d' % state, (10 + state, 0)),
            (SPRITEFRAME, 'backgroundSpriteFrame|%d' % state, sprite_frame),
            (COLOR3, 'titleColor|%d' % state, (10 * state, 20, 30)),
        ]
    return {
        'node': Node('CCNode', BASE_PROPS + CUSTOM_PROPS + [
            (BYTE, 'opacity', 7), (POINT_LOCK, 'pointLock', (1, 2)),
            (FLOAT_SCALE, 'fontSize', (9, 1)), (ANIMATION, 'walkAnimation', ('anims/walk.plist', 'walk'))]),
        'layer': Node('CCLayer', BASE_PROPS + [
            (CHECK, 'isTouchEnabled', True), (CHECK, 'isAccelerometerEnabled', True),
            (CHECK, 'isMouseEnabled', True), (CHECK, 'isKeyboardEnabled', True)]),
        'layer_color': Node('CCLayerColor', [
            (SIZE, 'contentSize', (100, 50, 0)), (COLOR3, 'color', (255, 0, 0)), (BYTE, 'opacity', 128),
            (BLEND_MODE, 'blendFunc', (1, 0x303))]),
        'layer_gradient': Node('CCLayerGradient', [
            (COLOR3, 'startColor', (255, 0, 0)), (COLOR3, 'endColor', (0, 0, 255)),
            (BYTE, 'startOpacity', 200), (BYTE, 'endOpacity', 100), (POINT, 'vector', (1, 0)),
            (BLEND_MODE, 'blendFunc', (1, 0x303))]),
        'menu': Node('CCMenu', [(POSITION, 'position', (0, 0, 0))], children=[
            Node('CCMenuItemImage', [
                (SPRITEFRAME, 'normalSpriteFrame', sprite_frame),
                (SPRITEFRAME, 'selectedSpriteFrame', sheet_frame),
                (SPRITEFRAME, 'disabledSpriteFrame', ('', '')),
                (BLOCK, 'block', ('onPlay', 2)),
                (CHECK, 'isEnabled', True)])]),
        'sprite': Node('CCSprite', [
            (SPRITEFRAME, 'displayFrame', sheet_frame), (FLIP, 'flip', (True, False)),
            (COLOR3, 'color', (1, 2, 3)), (BYTE, 'opacity', 99), (BLEND_MODE, 'blendFunc', (1, 1))]),
        'label_bmfont': Node('CCLabelBMFont', [
            (FNT_FILE, 'fntFile', 'mono.fnt'), (TEXT, 'string', 'AB'), (COLOR3, 'color', (9, 8, 7)),
            (BYTE, 'opacity', 77), (BLEND_MODE, 'blendFunc', (1, 0x303))]),
        'label_ttf': Node('CCLabelTTF', [
            (FONT_TTF, 'fontName', 'DejaVu Sans'), (TEXT, 'string', 'Hi'), (FLOAT_SCALE, 'fontSize', (12, 1)),
            (INTEGER_LABELED, 'horizontalAlignment', 2), (INTEGER_LABELED, 'verticalAlignment', 1),
            (SIZE, 'dimensions', (60, 30, 0)), (COLOR3, 'color', (4, 5, 6)), (BYTE, 'opacity', 66),
            (BLEND_MODE, 'blendFunc', (1, 0x303))]),
        'scale9': Node('CCScale9Sprite', [
            (SPRITEFRAME, 'spriteFrame', sprite_frame), (SIZE, 'contentSize', (99, 99, 0)),
            (FLOAT, 'insetLeft', 1), (FLOAT, 'insetTop', 2), (FLOAT, 'insetRight', 3), (FLOAT, 'insetBottom', 4),
            (FLOAT, 'bevel', 5), (SIZE, 'preferedSize', (40, 30, 0)),
            (COLOR3, 'color', (7, 7, 7)), (BYTE, 'opacity', 55), (BLEND_MODE, 'blendFunc', (1, 1))]),
        'scroll_view': Node('CCScrollView', [
            (SIZE, 'contentSize', (120, 80, 0)), (CHECK, 'clipsToBounds', False), (CHECK, 'bounces', False),
            (CCB_FILE, 'container', 'panel.ccbi'), (FLOAT, 'scale', 0.5), (INTEGER_LABELED, 'direction', 1)]),
        'particles': Node('CCParticleSystemQuad', [
            (INTEGER_LABELED, 'emitterMode', 1), (POINT, 'posVar', (1, 2)), (POINT, 'gravity', (3, 4)),
            (FLOAT, 'emissionRate', 10), (FLOAT, 'duration', 2), (INTEGER, 'totalParticles', 20)]
            + [(FLOAT_VAR, name, (index + 1, 0.5)) for index, name in enumerate(
                ('life', 'startSize', 'endSize', 'startSpin', 'endSpin', 'angle', 'speed', 'tangentialAccel',
                 'radialAccel', 'startRadius', 'endRadius', 'rotatePerSecond'))]
            + [(COLOR4F_VAR, 'startColor', (1, 0, 0, 1, 0.5, 0, 0, 0)),
               (COLOR4F_VAR, 'endColor', (0, 0, 1, 1, 0, 0, 0.5, 0)),
               (TEXTURE, 'texture', 'red.png'), (BLEND_MODE, 'blendFunc', (0x302, 0x303))]),
        'control_button': Node('CCControlButton', state_props + [
            (CHECK, 'zoomOnTouchDown', False), (CHECK, 'enabled', True), (CHECK, 'selected', True),
            (POINT, 'labelAnchorPoint', (0.25, 0.75)), (SIZE, 'preferedSize', (80, 40, 0)),
            (STRING, 'caption', 'custom'), (BLOCK_CONTROL, 'ccControl', ('onPress', 2, 32))]),
    }


def main_documents():
    # A document with a timeline and a placeholder whose extra properties override what the
    # embedded panel offers (only "speed" is listed by the panel).
    panel = Document(Node('CCSprite', [(SPRITEFRAME, 'displayFrame', ('', 'green.png')),
                                       (SIZE, 'contentSize', (8, 8, 0))],
                          extra=[(FLOAT_XY, 'skew', (0, 0))]),
                     sequences=[dict(duration=1, name='glow', id=0)], autoplay=0)
    save('panel.ccbi', panel)
    placeholder = Node('CCBFile', [
        (POSITION, 'position', (10, 20, 1)), (DEGREES, 'rotation', 45), (SCALE_LOCK, 'scale', (2, 3, 0)),
        (INTEGER, 'tag', 77), (CHECK, 'visible', False), (CCB_FILE, 'ccbFile', 'panel.ccb')],
        extra=[(FLOAT_XY, 'skew', (7, 8)), (POINT, 'anchorPoint', (0, 0))])
    root = Node('CCLayer', [(SIZE, 'contentSize', (480, 320, 0))], children=[
        Node('CCSprite', [(POSITION, 'position', (20, 20, 1)), (SIZE, 'contentSize', (50, 50, 1)),
                          (SCALE_LOCK, 'scale', (1, 1.5, 1))],
             anims=[(0, [('position', POSITION, [dict(time=0, value=(0, 0)), dict(time=1, value=(100, 0))])])]),
        Node('CCNode', [(POSITION, 'position', (10, 10, 3)), (SIZE, 'contentSize', (10, 50, 4))]),
        placeholder,
    ])
    save('main.ccbi', Document(root, sequences=[dict(duration=1, name='intro', id=0)], autoplay=-1))

    # Embeds itself, and two documents that embed each other.
    save('self_embed.ccbi', Document(Node('CCNode', children=[
        Node('CCBFile', [(CCB_FILE, 'ccbFile', 'self_embed.ccbi')])])))
    save('loop_a.ccbi', Document(Node('CCNode', children=[Node('CCBFile', [(CCB_FILE, 'ccbFile', 'loop_b')])])))
    save('loop_b.ccbi', Document(Node('CCNode', children=[Node('CCBFile', [(CCB_FILE, 'ccbFile', 'loop_a')])])))
    # A placeholder whose sub-document does not exist.
    save('missing_sub.ccbi', Document(Node('CCNode', children=[
        Node('CCBFile', [(POSITION, 'position', (5, 6, 0)), (CCB_FILE, 'ccbFile', 'nowhere.ccbi')])])))


def name_documents():
    # Which file a name reads: each document's root has its own width.
    os.makedirs(os.path.join(HERE, 'names', 'ui'), exist_ok=True)
    for width, name in ((1, 'menu.ccbi'), (2, 'menu.CCBI.ccbi'), (3, 'menu.CCBI'), (4, 'ui/panel.ccbi'),
                        (5, 'ui.ccbi')):
        save('names/' + name, Document(Node('CCNode', [(SIZE, 'contentSize', (width, 1, 0))])))
    save('names/parent.ccbi', Document(Node('CCNode', children=[
        Node('CCBFile', [(CCB_FILE, 'ccbFile', 'ui/panel.ccb')]),
        Node('CCBFile', [(CCB_FILE, 'ccbFile', 'ui.old/panel')])])))


def platform_documents():
    # Platform byte 2: read, not set; position and scale apply themselves.
    save('platform.ccbi', Document(Node('CCNode', [
        (POSITION, 'position', (5, 6, 0), 2), (SCALE_LOCK, 'scale', (2, 3, 0), 2), (DEGREES, 'rotation', 30, 2),
        (INTEGER, 'tag', 9, 2), (CHECK, 'visible', False, 2), (INTEGER, 'lives', 1, 2),
        (DEGREES, 'rotationX', 12, 1)])))
    save('particles_additive.ccbi', Document(Node('CCParticleSystemQuad', [(TEXTURE, 'texture', 'red.png')])))


def script_documents():
    # The sub-document has no owner of its own: its owner callbacks and outlets move up.
    sub = Node('CCLayer', controller='SubController', children=[
        Node('CCMenu', controller='', children=[
            Node('CCMenuItemImage', [(SPRITEFRAME, 'normalSpriteFrame', ('', 'red.png')),
                                     (BLOCK, 'block', ('onSubTap', 2))], assign=(2, 'subItem'))])])
    save('script_sub.ccbi', Document(sub, js=True))
    root = Node('CCLayer', controller='MainController', children=[
        Node('CCMenu', children=[
            Node('CCMenuItemImage', [(SPRITEFRAME, 'normalSpriteFrame', ('', 'red.png')),
                                     (SIZE, 'contentSize', (40, 40, 0)),
                                     (BLOCK, 'block', ('onTap', 1))], assign=(1, 'playItem')),
            Node('CCMenuItemImage', [(BLOCK, 'block', ('onNothing', 3))])]),
        Node('CCControlButton', [(STRING, 'title|1', 'Go'), (SIZE, 'preferedSize', (60, 30, 0)),
                                 (BLOCK_CONTROL, 'ccControl', ('onGo', 1, 5))], assign=(1, 'goButton')),
        Node('CCControlButton', [(BLOCK_CONTROL, 'ccControl', ('onOwnerGo', 3, 32))]),
        Node('CCLabelTTF', [(TEXT, 'string', 'x')], assign=(2, 'title')),
        Node('CCScale9Sprite', [], assign=(1, 'frame')),
        Node('CCSprite', [], assign=(1, 'hero')),
        Node('CCNode', [], assign=(1, 'plain')),
        Node('CCBFile', [(CCB_FILE, 'ccbFile', 'script_sub')]),
    ])
    # A root that is its own document's outlet and callback node (a button document).
    save('script_self.ccbi', Document(Node('CCMenuItemImage', [
        (SPRITEFRAME, 'normalSpriteFrame', ('', 'red.png')), (BLOCK, 'block', ('onTap', 1))],
        assign=(1, 'button'), controller='ButtonController'), js=True))
    save('script_main.ccbi', Document(root, js=True, sequences=[dict(
        duration=2, name='cues', id=0,
        callbacks=[(0.0, 'first', 1), (0.0, 'second', 2), (1.5, 'third', 1)])]))


def timeline_documents():
    easings = [dict(time=0, value=(0, 0), easing=e) for e in range(14)]
    moving = []
    for easing in range(15):  # 14 is beyond the known types: the segment runs without easing
        moving.append(Node('CCNode', [(POSITION, 'position', (0, 0, 0))], anims=[
            (0, [('position', POSITION, [dict(time=0, value=(0, 0), easing=easing, opt=2.0),
                                         dict(time=1, value=(100, 0))])])]))
    del easings
    animated = Node('CCSprite', [
        (POSITION, 'position', (0, 0, 0)), (SCALE_LOCK, 'scale', (1, 1, 1)), (DEGREES, 'rotation', 0),
        (BYTE, 'opacity', 255), (COLOR3, 'color', (255, 255, 255)), (CHECK, 'visible', True),
        (SPRITEFRAME, 'displayFrame', ('', 'red.png')), (FLOAT_XY, 'skew', (0, 0))], anims=[
        (0, [
            ('position', POSITION, [dict(time=0, value=(10, 10))]),
            ('scale', SCALE_LOCK, [dict(time=0, value=(1, 1)), dict(time=1, value=(2, 3))]),
            ('visible', CHECK, [dict(time=0, value=True, easing=2, opt=3.0), dict(time=1, value=False)]),
            ('displayFrame', SPRITEFRAME, [dict(time=0, value=('', 'red.png')),
                                           dict(time=0.5, value=('cells.plist', 'cell_a.png'))]),
        ]),
        (1, [
            ('rotation', DEGREES, [dict(time=0, value=90), dict(time=1, value=180)]),
            ('opacity', BYTE, [dict(time=0, value=100), dict(time=1, value=50)]),
            ('color', COLOR3, [dict(time=0, value=(1, 2, 3)), dict(time=1, value=(4, 5, 6))]),
            ('skew', FLOAT_XY, [dict(time=0, value=(10, 20))]),
            ('position', POSITION, [dict(time=0.5, value=(50, 50)), dict(time=1.5, value=(60, 60))]),
        ]),
        # An earlier entry for sequence 1 that the later one replaces.
    ])
    animated.anims.insert(1, (1, [('rotation', DEGREES, [dict(time=0, value=-1)])]))
    root = Node('CCLayer', [(SIZE, 'contentSize', (480, 320, 0))], children=[animated] + moving)
    save('timelines.ccbi', Document(root, sequences=[
        dict(duration=1, name='A', id=0, chained=2,
             sounds=[(0.25, 'tick.wav', 2.0, -1.0, 0.5)]),
        dict(duration=1.5, name='B', id=1),
        dict(duration=0.5, name='C', id=2),
        dict(duration=0.5, name='C', id=3),
        dict(duration=2, name='cues', id=4, callbacks=[(0.0, 'first', 1), (0.0, 'second', 1), (1.5, 'third', 1)]),
    ], autoplay=1))


def bad_documents():
    good = Document(Node('CCNode', [(POSITION, 'position', (1, 2, 0))]))
    data = good.bytes()
    save('bad_magic.ccbi', b'ccbi' + data[4:])
    save('version4.ccbi', Document(version=4))
    # The class name indexes a string the cache does not have.
    w = BitWriter()
    w.raw(b'ibcc')
    w.uint(5)
    w.byte(0)
    w.uint(1)
    w.string('CCNode')
    w.uint(0)
    w.sint(-1)
    w.uint(7)
    save('cache_index.ccbi', bytes(w.out))
    # A property of type 40, followed by what would read as a valid property.
    bad_type = Node('CCNode', [(POSITION, 'position', (1, 2, 0))])
    doc = Document(bad_type)
    doc.s('tag')
    raw = doc.bytes()
    w = BitWriter()
    w.raw(b'ibcc')
    w.uint(5)
    w.byte(0)
    w.uint(len(doc.cache))
    for text in doc.cache:
        w.string(text)
    w.uint(0)
    w.sint(-1)
    w.uint(doc.s('CCNode'))
    w.uint(0)
    w.uint(0)
    w.uint(2)
    w.uint(0)
    w.uint(40)
    w.uint(doc.s('position'))
    w.byte(0)
    w.uint(INTEGER)
    w.uint(doc.s('tag'))
    w.byte(0)
    w.sint(3)
    w.uint(0)
    del raw
    save('unknown_type.ccbi', bytes(w.out))
    # Counts far beyond the data: strings, sequences, children.
    for name, field in (('huge_strings', 'strings'), ('huge_sequences', 'sequences'), ('huge_children', 'children')):
        w = BitWriter()
        w.raw(b'ibcc')
        w.uint(5)
        w.byte(0)
        if field == 'strings':
            w.uint(1 << 30)
        else:
            w.uint(1)
            w.string('CCNode')
            if field == 'sequences':
                w.uint(1 << 30)
            else:
                w.uint(0)
                w.sint(-1)
                for value in (0, 0, 0, 0, 0):
                    w.uint(value)
                w.uint(1 << 30)
        save(name + '.ccbi', bytes(w.out))


def number_documents():
    # Signed integers at and beyond int's ends (the auto-play id), and sequences chained to
    # themselves: one whose duration is no number, one that takes no time.
    save('int_min_autoplay.ccbi', Document(autoplay=-(1 << 31)))
    save('int_beyond_autoplay.ccbi', Document(autoplay=1 << 31))
    save('int_below_autoplay.ccbi', Document(autoplay=-(1 << 31) - 1))
    save('nan_chain.ccbi', Document(sequences=[dict(duration=float('nan'), name='loop', id=0, chained=0)], autoplay=0))
    save('inf_chain.ccbi', Document(sequences=[dict(duration=float('inf'), name='loop', id=0, chained=0)], autoplay=0))
    save('zero_chain.ccbi', Document(sequences=[dict(duration=0, name='loop', id=0, chained=0)], autoplay=0))


def nesting_documents():
    # The reader's nesting limits: 128 node records below the root read, 129 do not; a chain of
    # 16 documents (one file and 15 sub-documents inside each other) reads, 17 do not.
    for levels in (128, 129):
        node = Node('CCNode')
        for _ in range(levels):
            node = Node('CCNode', children=[node])
        save('deep_nodes_%d.ccbi' % levels, Document(node))
    save('nest_16.ccbi', Document(Node('CCNode')))
    for index in range(16):
        save('nest_%02d.ccbi' % index, Document(Node('CCNode', children=[
            Node('CCBFile', [(CCB_FILE, 'ccbFile', 'nest_%02d' % (index + 1))])])))


def bench_document():
    # 1,000 nodes (the root, 499 sprites, 500 plain nodes) and 10 sequences; each child moves
    # and turns in one sequence and fades in another.
    children = []
    for index in range(999):
        sprite = index % 2 == 0
        props = [(POSITION, 'position', (index % 480, index % 320, 0)), (DEGREES, 'rotation', 0),
                 (SCALE_LOCK, 'scale', (1, 1, 0))]
        if sprite:
            props += [(SPRITEFRAME, 'displayFrame', ('', 'red.png')), (BYTE, 'opacity', 255)]
        anims = [(index % 10, [('position', POSITION, [dict(time=0, value=(0, 0)), dict(time=1, value=(10, 10))]),
                               ('rotation', DEGREES, [dict(time=0, value=0), dict(time=1, value=90, easing=2)])])]
        if sprite:
            anims.append(((index + 5) % 10, [('opacity', BYTE, [dict(time=0, value=255), dict(time=1, value=0)])]))
        children.append(Node('CCSprite' if sprite else 'CCNode', props, anims=anims))
    sequences = [dict(duration=1, name='s%d' % i, id=i) for i in range(10)]
    save('bench_1000.ccbi', Document(Node('CCNode', children=children), sequences=sequences, autoplay=-1))


def main():
    self_check()
    write_assets()
    for name, root in loader_documents().items():
        save('loader_%s.ccbi' % name, Document(root))
    main_documents()
    name_documents()
    platform_documents()
    script_documents()
    timeline_documents()
    bad_documents()
    number_documents()
    nesting_documents()
    bench_document()


if __name__ == '__main__':
    main()
