#!/usr/bin/env python3
"""Generates the C++ and QML sides of the window interfaces from ui/main_window_interface.json.

Outputs (into --out): ui/row_records.h/.cpp, ui/<window>_properties.h/.cpp, ui/<window>.h/.cpp,
ui/<page>_properties.h/.cpp, ui/<page>.h/.cpp, ui/main_window_reflection.cpp and
qml/MainWindowBase.qml. Adding a property or a callback is one line in the table; nothing here lists members
by hand, and --list-outputs names the C++ files for the build, so a new page needs no build change either.

An entry with a "page" key (a class name such as "UpdatePage") belongs to that page's own model: a
QObject the main window's properties own and show to QML as a constant property (update_page), with a
facade of its own that the page's handlers take in place of the whole window. A page's members are
generated as the window's are: row models, invoke_ raisers for C++ and record arguments included.
"""
import argparse
import json
import os
import re
import sys


def snake_to_camel(name):
    return ''.join(part[:1].upper() + part[1:] for part in name.split('_'))


def window_file_stem(window):
    return re.sub(r'(?<!^)(?=[A-Z])', '_', window).lower()


SCALARS = {
    # type: (member type, facade get type, facade set param, handler arg, invokable arg, default expr)
    'string': ('QString', 'std::string', 'std::string_view', 'const std::string&', 'const QString&', 'QString()'),
    'bool': ('bool', 'bool', 'bool', 'bool', 'bool', 'false'),
    'int': ('int', 'std::int32_t', 'std::int32_t', 'std::int32_t', 'int', '0'),
    'float': ('float', 'float', 'float', 'float', 'float', '0.0f'),
    'image': ('QImage', 'QImage', 'QImage', None, None, 'QImage()'),
    'color': ('QColor', 'QColor', 'QColor', None, None, 'QColor()'),
}
RESULTS = {
    'none': ('void', 'void', ''),
    'bool': ('bool', 'bool', 'false'),
    'int': ('std::int32_t', 'int', '0'),
    'string': ('std::string', 'QString', 'std::string()'),
}
QML_RESULT_TYPES = {'none': 'void', 'bool': 'bool', 'int': 'int', 'string': 'string'}
QML_TYPES = {'string': 'string', 'bool': 'bool', 'int': 'int', 'float': 'real', 'color': 'color',
             'image': 'var', 'array of floats': 'var'}


def model_record(type_name):
    m = re.fullmatch(r'model of (\w+)', type_name)
    if not m:
        return None
    return 'std::string' if m.group(1) == 'string' else m.group(1)


def cpp_string_literal(text):
    out = []
    for byte in text.encode('utf-8'):
        ch = chr(byte)
        if ch in '"\\':
            out.append('\\' + ch)
        elif 32 <= byte < 127:
            out.append(ch)
        else:
            out.append('\\x%02x' % byte)
    # Split after hex escapes so the next character is not read as part of them.
    joined = ''.join(out)
    joined = re.sub(r'(\\x[0-9a-f]{2})(?=[0-9a-fA-F])', r'\1""', joined)
    return '"' + joined + '"'


def initial_expr(prop):
    kind = prop['type']
    value = prop.get('initial')
    if prop.get('kind') == 'bound':
        return SCALARS[kind][5] if kind in SCALARS else None
    if kind == 'string':
        return 'QString::fromUtf8(%s)' % cpp_string_literal(value) if value else 'QString()'
    if kind == 'bool':
        return 'true' if value else 'false'
    if kind == 'int':
        return str(int(value))
    if kind == 'float':
        return repr(float(value)) + 'f'
    if kind == 'image':
        return 'QImage()'
    if kind == 'color':
        return 'QColor::fromString(QStringLiteral("%s"))' % value if value else 'QColor()'
    return None


def qml_literal(prop):
    kind = prop['type']
    value = prop.get('initial')
    if kind == 'string':
        return json.dumps(value, ensure_ascii=False)
    if kind == 'bool':
        return 'true' if value else 'false'
    if kind in ('int', 'float'):
        return str(value)
    if kind == 'array of floats':
        return '[]'
    if kind == 'image':
        return 'null'
    raise ValueError('no QML literal for %s' % prop['name'])


class Table:
    def __init__(self, data):
        self.records = data['records']
        self.callbacks = data['callbacks']
        self.properties = data['properties']
        self.windows = []
        for cb in self.callbacks:
            if cb['window'] not in self.windows:
                self.windows.append(cb['window'])
        self.pages = []
        for entry in self.properties + self.callbacks:
            if 'page' in entry and entry['page'] not in self.pages:
                self.pages.append(entry['page'])
        self.validate()

    def validate(self):
        seen = set()
        for prop in self.properties:
            if prop['name'] in seen:
                sys.exit('duplicate property %s' % prop['name'])
            seen.add(prop['name'])
            record = model_record(prop['type'])
            if record and record != 'std::string' and record not in self.records:
                sys.exit('unknown record %s' % record)
            if not record and prop['type'] not in QML_TYPES:
                sys.exit('unknown type %s of %s' % (prop['type'], prop['name']))
            if prop.get('kind') == 'bound' and 'binding' not in prop and 'bound_in' not in prop:
                sys.exit('bound property %s has no binding' % prop['name'])
        for cb in self.callbacks:
            if cb['name'] in seen:
                sys.exit('callback %s collides with a property' % cb['name'])
            seen.add(cb['name'])
            if cb['result'] not in RESULTS:
                sys.exit('unknown result %s' % cb['result'])
            for arg in cb['args']:
                if arg['type'] not in ('string', 'bool', 'int', 'float'):
                    sys.exit('unknown argument type %s' % arg['type'])
            if cb.get('handled', True) not in (True, False):
                sys.exit('handled of %s is not true or false' % cb['name'])
            if 'page' in cb and cb['window'] != 'MainWindow':
                sys.exit('page callback %s is not on the main window' % cb['name'])
        for entry in self.properties:
            if 'page' in entry and (entry['side'] != 'logic' or entry.get('kind') == 'bound'):
                sys.exit('page property %s is not a stored logic property' % entry['name'])

    def window_properties(self, window):
        # Properties belong to the main window; the other windows carry only callbacks for now.
        if window != 'MainWindow':
            return []
        return [p for p in self.properties if p['side'] == 'logic' and 'page' not in p]

    def window_callbacks(self, window):
        """The window's own callbacks, without those of its pages."""
        return [c for c in self.callbacks if c['window'] == window and 'page' not in c]

    def all_window_callbacks(self, window):
        """The window's callbacks and its pages', in table order."""
        return [c for c in self.callbacks if c['window'] == window]

    def window_pages(self, window):
        return self.pages if window == 'MainWindow' else []

    def page_properties(self, page):
        return [p for p in self.properties if p.get('page') == page]

    def page_callbacks(self, page):
        return [c for c in self.callbacks if c.get('page') == page]

    def members(self, name):
        """The properties, callbacks and owned pages of a window or a page."""
        if name in self.pages:
            return self.page_properties(name), self.page_callbacks(name), []
        return self.window_properties(name), self.window_callbacks(name), self.window_pages(name)


def page_property_name(page):
    return window_file_stem(page)


def handler_signature(cb):
    result = RESULTS[cb['result']][0]
    if 'record' in cb:
        return 'std::function<%s(const %s&)>' % (result, cb['record'])
    args = ', '.join(SCALARS[a['type']][3] for a in cb['args'])
    return 'std::function<%s(%s)>' % (result, args)


def std_params(cb):
    if 'record' in cb:
        return 'const %s& record' % cb['record']
    return ', '.join('%s %s' % (SCALARS[a['type']][3], a['name']) for a in cb['args'])


def std_arg_names(cb):
    if 'record' in cb:
        return 'record'
    return ', '.join(a['name'] for a in cb['args'])


def qt_params(cb):
    if 'record' in cb:
        return 'const QVariantMap& record'
    return ', '.join('%s %s' % (SCALARS[a['type']][4], a['name']) for a in cb['args'])


def qt_to_std(arg):
    if arg['type'] == 'string':
        return '%s.toStdString()' % arg['name']
    return arg['name']


def gen_records(table):
    h = ['// Generated from ui/main_window_interface.json. Do not edit.', '#pragma once', '',
         '#include <QColor>', '#include <QHash>', '#include <QImage>', '#include <QVariant>', '',
         '#include <cstdint>', '#include <string>', '#include <vector>', '',
         '#include "ui/row_list_model.h"', '', 'namespace rararodar {', '']
    cpp = ['// Generated from ui/main_window_interface.json. Do not edit.',
           '#include "ui/row_records.h"', '', 'namespace rararodar {', '']
    ordered = []
    pending = dict(table.records)
    while pending:
        for name, fields in list(pending.items()):
            deps = [re.fullmatch(r'list of (\w+)', f['type']).group(1) for f in fields
                    if f['type'].startswith('list of ')]
            if all(d not in pending for d in deps):
                ordered.append(name)
                del pending[name]
    for name in ordered:
        fields = table.records[name]
        h.append('struct %s {' % name)
        for f in fields:
            if f['type'].startswith('list of '):
                h.append('  std::vector<%s> %s;' % (f['type'][8:], f['name']))
            else:
                default = {'bool': ' = false', 'int': ' = 0'}.get(f['type'], '')
                h.append('  %s %s%s;' % (SCALARS[f['type']][1], f['name'], default))
        h.append('')
        h.append('  friend bool operator==(const %s&, const %s&) = default;' % (name, name))
        h.append('};')
        h.append('')
        h.append('template <>')
        h.append('struct RowRecordTraits<%s> {' % name)
        h.append('  static constexpr int first_role = Qt::UserRole;')
        h.append('  static constexpr int field_count = %d;' % len(fields))
        h.append('  static QHash<int, QByteArray> role_names();')
        h.append('  static QVariant field(const %s& row, int field_index);' % name)
        h.append('  static QVariantMap to_map(const %s& row);' % name)
        h.append('  // Bit i is set when field i differs.')
        h.append('  static std::uint64_t differing_fields(const %s& a, const %s& b);' % (name, name))
        h.append('};')
        h.append('')
        cpp.append('QHash<int, QByteArray> RowRecordTraits<%s>::role_names() {' % name)
        cpp.append('  return {')
        for i, f in enumerate(fields):
            cpp.append('      {Qt::UserRole + %d, QByteArrayLiteral("%s")},' % (i, f['name']))
        cpp.append('  };')
        cpp.append('}')
        cpp.append('')
        cpp.append('QVariant RowRecordTraits<%s>::field(const %s& row, int field_index) {' % (name, name))
        cpp.append('  switch (field_index) {')
        for i, f in enumerate(fields):
            if f['type'].startswith('list of '):
                sub = f['type'][8:]
                value = ('[&] { QVariantList list; for (const auto& item : row.%s) '
                         'list.append(RowRecordTraits<%s>::to_map(item)); return QVariant(list); }()') % (f['name'], sub)
            elif f['type'] == 'string':
                value = 'QVariant(QString::fromStdString(row.%s))' % f['name']
            elif f['type'] == 'int':
                value = 'QVariant(static_cast<int>(row.%s))' % f['name']
            else:
                value = 'QVariant(row.%s)' % f['name']
            cpp.append('    case %d: return %s;' % (i, value))
        cpp.append('    default: return {};')
        cpp.append('  }')
        cpp.append('}')
        cpp.append('')
        cpp.append('QVariantMap RowRecordTraits<%s>::to_map(const %s& row) {' % (name, name))
        cpp.append('  QVariantMap map;')
        for i, f in enumerate(fields):
            cpp.append('  map.insert(QStringLiteral("%s"), field(row, %d));' % (f['name'], i))
        cpp.append('  return map;')
        cpp.append('}')
        cpp.append('')
        if len(fields) > 64:
            raise SystemExit('record %s has more than 64 fields' % name)
        cpp.append('std::uint64_t RowRecordTraits<%s>::differing_fields(const %s& a, const %s& b) {' % (name, name, name))
        cpp.append('  std::uint64_t differing = 0;')
        for i, f in enumerate(fields):
            cpp.append('  if (!(a.%s == b.%s)) differing |= std::uint64_t{1} << %d;' % (f['name'], f['name'], i))
        cpp.append('  return differing;')
        cpp.append('}')
        cpp.append('')
    # Records passed as callback arguments.
    for cb in table.callbacks:
        if 'record' not in cb:
            continue
        h.append('// Arguments of %s, in order.' % cb['name'])
        h.append('struct %s {' % cb['record'])
        for a in cb['args']:
            default = {'bool': ' = false', 'int': ' = 0', 'float': ' = 0.0f'}.get(a['type'], '')
            h.append('  %s %s%s;' % (SCALARS[a['type']][1], a['name'], default))
        h.append('')
        h.append('  friend bool operator==(const %s&, const %s&) = default;' % (cb['record'], cb['record']))
        h.append('  static %s from_variant_map(const QVariantMap& map);' % cb['record'])
        h.append('  QVariantMap to_variant_map() const;')
        h.append('};')
        h.append('')
        cpp.append('%s %s::from_variant_map(const QVariantMap& map) {' % (cb['record'], cb['record']))
        cpp.append('  %s record;' % cb['record'])
        for a in cb['args']:
            conv = {'string': '.toString().toStdString()', 'bool': '.toBool()', 'int': '.toInt()',
                    'float': '.toFloat()'}[a['type']]
            cpp.append('  record.%s = map.value(QStringLiteral("%s"))%s;' % (a['name'], a['name'], conv))
        cpp.append('  return record;')
        cpp.append('}')
        cpp.append('')
        cpp.append('QVariantMap %s::to_variant_map() const {' % cb['record'])
        cpp.append('  QVariantMap map;')
        for a in cb['args']:
            value = 'QString::fromStdString(%s)' % a['name'] if a['type'] == 'string' else a['name']
            cpp.append('  map.insert(QStringLiteral("%s"), %s);' % (a['name'], value))
        cpp.append('  return map;')
        cpp.append('}')
        cpp.append('')
    h.append('}  // namespace rararodar')
    cpp.append('}  // namespace rararodar')
    return '\n'.join(h) + '\n', '\n'.join(cpp) + '\n'


def gen_properties(table, window):
    cls = window + 'Properties'
    stem = window_file_stem(window)
    props, cbs, pages = table.members(window)
    h = ['// Generated from ui/main_window_interface.json. Do not edit.', '#pragma once', '',
         '#include <QAbstractItemModel>', '#include <QColor>', '#include <QImage>', '#include <QObject>',
         '#include <QString>', '#include <QVariantMap>', '#include <QtQmlIntegration/qqmlintegration.h>', '',
         '#include <cstdint>', '#include <functional>', '#include <string>', '#include <string_view>',
         '#include <vector>', '',
         '#include "ui/row_list_model.h"', '#include "ui/row_records.h"']
    h += ['#include "ui/%s_properties.h"' % window_file_stem(page) for page in pages]
    h += ['', 'namespace rararodar {', '',
          '// The properties and callback slots of %s. Lives on the UI thread; every accessor checks that.' % window,
          'class %s : public QObject {' % cls, '  Q_OBJECT', '  QML_ELEMENT']
    # A window's properties are made by its QML base; a page's model only by the window's properties.
    if window in table.pages:
        h.append('  QML_UNCREATABLE("owned by MainWindowProperties")')
    for page in pages:
        # Qualified: the QML tools match a property's type to the class by its full name.
        h.append('  Q_PROPERTY(rararodar::%sProperties* %s READ %s CONSTANT)' % (
            page, page_property_name(page), page_property_name(page)))
    for p in props:
        record = model_record(p['type'])
        if record:
            h.append('  Q_PROPERTY(rararodar::RowListModelBase* %s READ %s_model CONSTANT)' % (p['name'], p['name']))
        else:
            member = SCALARS[p['type']][0]
            # QML has no description of QImage: an image reaches it as the variant it passes on anyway.
            accessor = p['name'] + '_variant' if p['type'] == 'image' else p['name']
            h.append('  Q_PROPERTY(%s %s READ %s WRITE set_%s NOTIFY %s_changed)' % (
                'QVariant' if p['type'] == 'image' else member, p['name'], accessor, accessor, p['name']))
    for cb in cbs:
        h.append('  Q_PROPERTY(int %s_change_count READ %s_change_count NOTIFY %s_change_count_changed)' % (
            cb['name'], cb['name'], cb['name']))
    h += ['', ' public:', '  explicit %s(QObject* parent = nullptr);' % cls, '  ~%s() override;' % cls, '']
    for cb in cbs:
        h.append('  using %sHandler = %s;' % (snake_to_camel(cb['name']), handler_signature(cb)))
    h.append('')
    for page in pages:
        h.append('  %sProperties* %s() const { return %s_; }' % (page, page_property_name(page),
                                                                   page_property_name(page)))
    for p in props:
        record = model_record(p['type'])
        if record:
            h.append('  RowListModel<%s>& %s_rows() { return *%s_; }' % (record, p['name'], p['name']))
            h.append('  RowListModelBase* %s_model() { return %s_; }' % (p['name'], p['name']))
        else:
            member = SCALARS[p['type']][0]
            h.append('  const %s& %s() const;' % (member, p['name']))
            h.append('  void set_%s(const %s& value);' % (p['name'], member))
            if p['type'] == 'image':
                h.append('  QVariant %s_variant() const { return QVariant(%s()); }' % (p['name'], p['name']))
                h.append('  void set_%s_variant(const QVariant& value) { set_%s(value.value<QImage>()); }' % (
                    p['name'], p['name']))
    h.append('')
    for cb in cbs:
        camel = snake_to_camel(cb['name'])
        rtype = RESULTS[cb['result']][0]
        qres = RESULTS[cb['result']][1]
        h.append('  void install_%s(%sHandler handler);' % (cb['name'], camel))
        h.append('  %s call_%s(%s);' % (rtype, cb['name'], std_params(cb)))
        h.append('  Q_INVOKABLE %s raise_%s(%s);' % (qres, cb['name'], qt_params(cb)))
        h.append('  int %s_change_count() const { return %s_change_count_; }' % (cb['name'], cb['name']))
    h += ['',
          '  // The callbacks that the logic handles and that have no handler now, in table order (the',
          '  // window\'s own first, then each page\'s). Those the table marks as handled by nobody are not listed.',
          '  std::vector<std::string_view> unbound_callbacks() const;']
    h += ['', ' signals:']
    for p in props:
        if not model_record(p['type']):
            h.append('  void %s_changed();' % p['name'])
    for cb in cbs:
        h.append('  void %s_change_count_changed();' % cb['name'])
    h += ['', ' private:', '  void ensure_ui_thread() const;', '']
    for page in pages:
        h.append('  %sProperties* %s_;  // a child: lives as long as this' % (page, page_property_name(page)))
    for p in props:
        record = model_record(p['type'])
        if record:
            h.append('  RowListModel<%s>* %s_;' % (record, p['name']))
        else:
            h.append('  %s %s_;' % (SCALARS[p['type']][0], p['name']))
    for cb in cbs:
        h.append('  %sHandler %s_handler_;' % (snake_to_camel(cb['name']), cb['name']))
        h.append('  int %s_change_count_ = 0;' % cb['name'])
    h += ['};', '', '}  // namespace rararodar']

    cpp = ['// Generated from ui/main_window_interface.json. Do not edit.',
           '#include "ui/%s_properties.h"' % stem, '', '#include <QPointer>', '#include <QThread>', '',
           '#include <utility>', '', 'namespace rararodar {', '']
    inits = ['%s_(new %sProperties(this))' % (page_property_name(page), page) for page in pages]
    for p in props:
        record = model_record(p['type'])
        if record:
            inits.append('%s_(new RowListModel<%s>(this))' % (p['name'], record))
        else:
            inits.append('%s_(%s)' % (p['name'], initial_expr(p)))
    if inits:
        cpp.append('%s::%s(QObject* parent)\n    : QObject(parent),\n      %s {}' % (cls, cls, ',\n      '.join(inits)))
    else:
        cpp.append('%s::%s(QObject* parent) : QObject(parent) {}' % (cls, cls))
    cpp += ['', '%s::~%s() = default;' % (cls, cls), '',
            'void %s::ensure_ui_thread() const {' % cls,
            '  if (QThread::currentThread() != thread()) {',
            '    qFatal("%s touched outside the UI thread");' % window,
            '  }', '}', '']
    for p in props:
        if model_record(p['type']):
            continue
        member = SCALARS[p['type']][0]
        cpp += ['const %s& %s::%s() const {' % (member, cls, p['name']),
                '  ensure_ui_thread();', '  return %s_;' % p['name'], '}', '',
                'void %s::set_%s(const %s& value) {' % (cls, p['name'], member),
                '  ensure_ui_thread();',
                '  if (%s_ == value) return;' % p['name'],
                '  %s_ = value;' % p['name'],
                '  emit %s_changed();' % p['name'], '}', '']
    for cb in cbs:
        camel = snake_to_camel(cb['name'])
        rtype, qres, default = RESULTS[cb['result']]
        n = cb['name']
        cpp += ['void %s::install_%s(%sHandler handler) {' % (cls, n, camel),
                '  ensure_ui_thread();',
                '  auto previous = std::exchange(%s_handler_, std::move(handler));' % n,
                '  previous = nullptr;',
                '  ++%s_change_count_;' % n,
                '  emit %s_change_count_changed();' % n, '}', '']
        cpp += ['%s %s::call_%s(%s) {' % (rtype, cls, n, std_params(cb)),
                '  ensure_ui_thread();',
                '  // The slot stays empty while its handler runs, so a re-entrant raise gets the default.',
                '  auto handler = std::exchange(%s_handler_, nullptr);' % n,
                '  if (!handler) return %s;' % default,
                '  QPointer<%s> alive(this);' % cls]
        call = 'handler(%s)' % std_arg_names(cb)
        if rtype == 'void':
            cpp.append('  %s;' % call)
        else:
            cpp.append('  auto result = %s;' % call)
        cpp.append('  if (alive && !%s_handler_) %s_handler_ = std::move(handler);' % (n, n))
        if rtype != 'void':
            cpp.append('  return result;')
        cpp += ['}', '']
        # The QML-callable raiser.
        cpp.append('%s %s::raise_%s(%s) {' % (qres, cls, n, qt_params(cb)))
        if 'record' in cb:
            args = '%s::from_variant_map(record)' % cb['record']
        else:
            args = ', '.join(qt_to_std(a) for a in cb['args'])
        if cb['result'] == 'none':
            cpp.append('  call_%s(%s);' % (n, args))
        elif cb['result'] == 'string':
            cpp.append('  return QString::fromStdString(call_%s(%s));' % (n, args))
        else:
            cpp.append('  return call_%s(%s);' % (n, args))
        cpp += ['}', '']
    cpp += ['std::vector<std::string_view> %s::unbound_callbacks() const {' % cls,
            '  ensure_ui_thread();',
            '  std::vector<std::string_view> unbound;']
    for cb in cbs:
        if cb.get('handled', True):
            cpp.append('  if (!%s_handler_) unbound.emplace_back("%s");' % (cb['name'], cb['name']))
    for page in pages:
        cpp += ['  for (std::string_view name : %s_->unbound_callbacks()) unbound.push_back(name);'
                % page_property_name(page)]
    cpp += ['  return unbound;', '}', '']
    cpp.append('}  // namespace rararodar')
    return '\n'.join(h) + '\n', '\n'.join(cpp) + '\n'


def gen_facade(table, window):
    cls = window
    props_cls = window + 'Properties'
    stem = window_file_stem(window)
    props, cbs, pages = table.members(window)
    h = ['// Generated from ui/main_window_interface.json. Do not edit.', '#pragma once', '',
         '#include <QPointer>', '', '#include <cstddef>', '#include <string>', '#include <string_view>',
         '#include <vector>', '',
         '#include "ui/%s_properties.h"' % stem]
    h += ['#include "ui/%s.h"' % window_file_stem(page) for page in pages]
    h += ['', 'namespace rararodar {', '',
         '// What the logic sees of %s: handler installers, raisers and property accessors.' % window,
         '// Holds only a weak reference: once the window is gone every call is a no-op that returns the',
         '// default value.',
         'class %s {' % cls, ' public:',
         '  %s() = default;' % cls,
         '  explicit %s(%s* properties) : properties_(properties) {}' % (cls, props_cls), '',
         '  bool alive() const { return !properties_.isNull(); }',
         '  %s* properties() const { return properties_.data(); }' % props_cls,
         '  std::vector<std::string_view> unbound_callbacks() const {',
         '    return properties_ ? properties_->unbound_callbacks() : std::vector<std::string_view>{};',
         '  }', '']
    for page in pages:
        name = page_property_name(page)
        h += ['  // The page\'s own model; no page once the window is gone.',
              '  %s %s() const { return %s(properties_ ? properties_->%s() : nullptr); }' % (page, name, page, name),
              '']
    cpp = ['// Generated from ui/main_window_interface.json. Do not edit.', '#include "ui/%s.h"' % stem, '',
           '#include <utility>', '', 'namespace rararodar {', '']
    for cb in cbs:
        camel = snake_to_camel(cb['name'])
        rtype, _, default = RESULTS[cb['result']]
        n = cb['name']
        h.append('  void on_%s(%s::%sHandler handler);' % (n, props_cls, camel))
        h.append('  %s raise_%s(%s);' % (rtype, n, std_params(cb)))
        cpp += ['void %s::on_%s(%s::%sHandler handler) {' % (cls, n, props_cls, camel),
                '  if (properties_) properties_->install_%s(std::move(handler));' % n, '}', '',
                '%s %s::raise_%s(%s) {' % (rtype, cls, n, std_params(cb)),
                '  if (!properties_) return %s;' % default,
                '  return properties_->call_%s(%s);' % (n, std_arg_names(cb)), '}', '']
        if cb.get('invoke'):
            h.append('  %s invoke_%s(%s) { return raise_%s(%s); }' % (rtype, n, std_params(cb), n,
                                                                      std_arg_names(cb)))
    h.append('')
    for p in props:
        n = p['name']
        record = model_record(p['type'])
        if record:
            h.append('  std::vector<%s> get_%s() const;' % (record, n))
            h.append('  void set_%s(std::vector<%s> rows);' % (n, record))
            h.append('  void set_%s_row(std::size_t index, %s row);' % (n, record))
            cpp += ['std::vector<%s> %s::get_%s() const {' % (record, cls, n),
                    '  if (!properties_) return {};',
                    '  return properties_->%s_rows().rows();' % n, '}', '',
                    'void %s::set_%s(std::vector<%s> rows) {' % (cls, n, record),
                    '  if (properties_) properties_->%s_rows().set_rows(std::move(rows));' % n, '}', '',
                    'void %s::set_%s_row(std::size_t index, %s row) {' % (cls, n, record),
                    '  if (properties_) properties_->%s_rows().set_row(index, std::move(row));' % n, '}', '']
            continue
        _, get_t, set_t, _, _, default = SCALARS[p['type']]
        h.append('  %s get_%s() const;' % (get_t, n))
        h.append('  void set_%s(%s value);' % (n, set_t))
        if p['type'] == 'string':
            getter = 'properties_->%s().toStdString()' % n
            setter = 'QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))'
            get_default = '{}'
        else:
            getter = 'properties_->%s()' % n
            setter = 'value'
            get_default = '{}' if p['type'] in ('image', 'color') else default
        cpp += ['%s %s::get_%s() const {' % (get_t, cls, n),
                '  if (!properties_) return %s;' % get_default,
                '  return %s;' % getter, '}', '',
                'void %s::set_%s(%s value) {' % (cls, n, set_t),
                '  if (properties_) properties_->set_%s(%s);' % (n, setter), '}', '']
    h += ['', ' private:', '  QPointer<%s> properties_;' % props_cls, '};', '', '}  // namespace rararodar']
    cpp.append('}  // namespace rararodar')
    return '\n'.join(h) + '\n', '\n'.join(cpp) + '\n'


def gen_reflection(table):
    """A description of every callback with type-erased install and raise, for tests and tools."""
    h = ['// Generated from ui/main_window_interface.json. Do not edit.', '#pragma once', '',
         '#include <QVariant>', '#include <QVariantList>', '', '#include <functional>', '#include <string>',
         '#include <vector>', '']
    for w in table.windows:
        h.append('#include "ui/%s.h"' % window_file_stem(w))
    h += ['', 'namespace rararodar {', '',
          '// A page with a model of its own: its class and the main window\'s property that holds it.',
          'struct MainWindowPageInfo {', '  std::string page_class;', '  std::string property;', '};', '',
          'const std::vector<MainWindowPageInfo>& main_window_pages();', '']
    cpp = ['// Generated from ui/main_window_interface.json. Do not edit.',
           '#include "ui/window_interface_reflection.h"', '', 'namespace rararodar {', '',
           'const std::vector<MainWindowPageInfo>& main_window_pages() {',
           '  static const std::vector<MainWindowPageInfo> pages = {']
    cpp += ['      {"%s", "%s"},' % (page, page_property_name(page)) for page in table.window_pages('MainWindow')]
    cpp += ['  };', '  return pages;', '}', '']
    for w in table.windows:
        h += ['struct %sCallbackInfo {' % w,
              '  std::string name;',
              '  std::vector<std::string> argument_names;  // in order; the fields of a record argument',
              '  std::vector<std::string> argument_types;',
              '  std::string result_type;',
              '  bool has_invoke = false;',
              '  bool record_argument = false;  // the arguments travel as one record (a map of fields in QML)',
              '  bool handled = true;  // false: the table says no logic handles it, so it stays unbound',
              '  // Installs a handler that receives the arguments as variants and returns its result as one.',
              '  std::function<void(%s&, std::function<QVariant(const QVariantList&)>)> install;' % w,
              '  std::function<QVariant(%s&, const QVariantList&)> raise;' % w,
              '  std::function<QVariant(%s&, const QVariantList&)> invoke;  // empty without an invoke_ raiser' % w,
              '  std::string page;  // the window\'s property that holds the callback\'s page; empty: the window\'s own',
              '};', '',
              'const std::vector<%sCallbackInfo>& %s_callbacks();' % (w, window_file_stem(w)), '']
        cpp.append('const std::vector<%sCallbackInfo>& %s_callbacks() {' % (w, window_file_stem(w)))
        cpp.append('  static const std::vector<%sCallbackInfo> callbacks = {' % w)
        for cb in table.all_window_callbacks(w):
            n = cb['name']
            target = 'window.%s().' % page_property_name(cb['page']) if 'page' in cb else 'window.'
            types = ', '.join('"%s"' % a['type'] for a in cb['args'])
            arg_names = ', '.join('"%s"' % a['name'] for a in cb['args'])
            to_variant = {'string': 'QVariant(QString::fromStdString(%s))', 'bool': 'QVariant(%s)',
                          'int': 'QVariant(static_cast<int>(%s))', 'float': 'QVariant(%s)'}
            from_variant = {'string': 'args.value(%d).toString().toStdString()', 'bool': 'args.value(%d).toBool()',
                            'int': 'args.value(%d).toInt()', 'float': 'args.value(%d).toFloat()'}
            result = cb['result']
            if 'record' in cb:
                params = 'const %s& record' % cb['record']
                packed = ', '.join(to_variant[a['type']] % ('record.' + a['name']) for a in cb['args'])
                unpacked = '%s{%s}' % (cb['record'], ', '.join(from_variant[a['type']] % i for i, a in enumerate(cb['args'])))
            else:
                params = std_params(cb)
                packed = ', '.join(to_variant[a['type']] % a['name'] for a in cb['args'])
                unpacked = ', '.join(from_variant[a['type']] % i for i, a in enumerate(cb['args']))
            result_from = {'none': '', 'bool': 'return handler(QVariantList{%s}).toBool();',
                           'int': 'return handler(QVariantList{%s}).toInt();',
                           'string': 'return handler(QVariantList{%s}).toString().toStdString();'}[result]
            if result == 'none':
                body = 'handler(QVariantList{%s});' % packed
            else:
                body = result_from % packed
            wrap = {'none': 'TARGET%s(%s); return QVariant();', 'bool': 'return QVariant(TARGET%s(%s));',
                    'int': 'return QVariant(static_cast<int>(TARGET%s(%s)));',
                    'string': 'return QVariant(QString::fromStdString(TARGET%s(%s)));'}[result].replace('TARGET', target)
            cpp.append('      {"%s", {%s}, {%s}, "%s", %s, %s, %s,' % (n, arg_names, types, result,
                                                                 'true' if cb.get('invoke') else 'false',
                                                                 'true' if 'record' in cb else 'false',
                                                                 'true' if cb.get('handled', True) else 'false'))
            cpp.append('       [](%s& window, std::function<QVariant(const QVariantList&)> handler) {' % w)
            cpp.append('         %son_%s([handler](%s) { %s });' % (target, n, params, body))
            cpp.append('       },')
            cpp.append('       [](%s& window, [[maybe_unused]] const QVariantList& args) { %s },' % (w, wrap % ('raise_' + n, unpacked)))
            if cb.get('invoke'):
                cpp.append('       [](%s& window, [[maybe_unused]] const QVariantList& args) { %s },' % (w, wrap % ('invoke_' + n, unpacked)))
            else:
                cpp.append('       {},')
            cpp.append('       "%s"},' % (page_property_name(cb['page']) if 'page' in cb else ''))
        cpp.append('  };')
        cpp.append('  return callbacks;')
        cpp.append('}')
        cpp.append('')
    h.append('}  // namespace rararodar')
    cpp.append('}  // namespace rararodar')
    return '\n'.join(h) + '\n', '\n'.join(cpp) + '\n'


def output_names(table):
    """The generated C++ files, relative to --out."""
    names = ['ui/row_records.h', 'ui/row_records.cpp']
    for window in table.windows + table.pages:
        stem = window_file_stem(window)
        names += ['ui/%s_properties.h' % stem, 'ui/%s_properties.cpp' % stem, 'ui/%s.h' % stem, 'ui/%s.cpp' % stem]
    names += ['ui/window_interface_reflection.h', 'ui/window_interface_reflection.cpp']
    return names


def gen_qml_base(table):
    lines = ['// Generated from ui/main_window_interface.json. Do not edit.',
             'import QtQuick', 'import Rararodar.Ui', '',
             '// The declarations of MainWindow: every property of the interface table and one function per',
             '// callback. MainWindow.qml builds the window on top of this. A plain window: the controls module',
             '// is loaded with the content, not while the window has never been shown.',
             'Window {', '    id: base',
             '    // The per-window palette record; the loader passes it in.',
             '    required property UiPalette ui_palette',
             '    // The C++ side of the interface, which the facade attaches to.',
             '    readonly property MainWindowProperties interface_object: interface_properties', '']
    lines.append('    // Each page\'s own model (held in C++); the page takes it in place of the window.')
    for page in table.window_pages('MainWindow'):
        lines.append('    readonly property %sProperties %s: interface_properties.%s' % (
            page, page_property_name(page), page_property_name(page)))
    lines += ['', '    // Properties the logic reads and writes (held in C++).']
    for p in table.properties:
        if p['side'] == 'logic' and 'page' not in p:
            lines.append('    property alias %s: interface_properties.%s' % (p['name'], p['name']))
    lines += ['', '    // Properties of the window and its child components only.']
    for p in table.properties:
        if p['side'] != 'ui':
            continue
        qml_type = QML_TYPES[p['type']]
        if 'binding' in p:
            lines.append('    readonly property %s %s: %s' % (qml_type, p['name'], p['binding']))
        else:
            lines.append('    property %s %s: %s' % (qml_type, p['name'], qml_literal(p)))
    lines += ['', '    // Callbacks: each raise runs the installed handler at once and returns its result. Reading',
              '    // the change counter makes a binding that calls the function re-evaluate when a handler is',
              '    // installed.']
    # Typed, so that qmllint follows the bodies that call them.
    for cb in table.window_callbacks('MainWindow'):
        n = cb['name']
        params = 'record' if 'record' in cb else ', '.join(a['name'] for a in cb['args'])
        typed = 'record: var' if 'record' in cb else ', '.join(
            '%s: %s' % (a['name'], QML_TYPES[a['type']]) for a in cb['args'])
        lines.append('    function %s(%s): %s {' % (n, typed, QML_RESULT_TYPES[cb['result']]))
        lines.append('        void interface_properties.%s_change_count' % n)
        lines.append('        return interface_properties.raise_%s(%s)' % (n, params))
        lines.append('    }')
    lines += ['', '    MainWindowProperties {', '        id: interface_properties', '    }']
    # A binding's names are the window's; qualified with its id, as the Binding is a scope of its own.
    window_names = [p['name'] for p in table.properties] + [page_property_name(page) for page in table.pages]
    qualify = re.compile(r'(?<![\w.])(%s)\b' % '|'.join(sorted(window_names, key=len, reverse=True)))
    for p in table.properties:
        if p['side'] == 'logic' and p.get('kind') == 'bound':
            lines += ['', '    Binding {', '        target: interface_properties',
                      '        property: "%s"' % p['name'], '        value: %s' % qualify.sub(r'base.\1', p['binding']),
                      '    }']
    lines.append('}')
    return '\n'.join(lines) + '\n'


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--table', required=True)
    parser.add_argument('--out')
    parser.add_argument('--list-outputs', action='store_true',
                        help='print the generated C++ files, one a line, and write nothing')
    options = parser.parse_args()
    with open(options.table, encoding='utf-8') as f:
        table = Table(json.load(f))
    if options.list_outputs:
        print('\n'.join(output_names(table)))
        return
    if not options.out:
        sys.exit('--out is required')
    out = options.out
    h, cpp = gen_records(table)
    write_if_changed(os.path.join(out, 'ui', 'row_records.h'), h)
    write_if_changed(os.path.join(out, 'ui', 'row_records.cpp'), cpp)
    for window in table.windows + table.pages:
        stem = window_file_stem(window)
        h, cpp = gen_properties(table, window)
        write_if_changed(os.path.join(out, 'ui', stem + '_properties.h'), h)
        write_if_changed(os.path.join(out, 'ui', stem + '_properties.cpp'), cpp)
        h, cpp = gen_facade(table, window)
        write_if_changed(os.path.join(out, 'ui', stem + '.h'), h)
        write_if_changed(os.path.join(out, 'ui', stem + '.cpp'), cpp)
    h, cpp = gen_reflection(table)
    write_if_changed(os.path.join(out, 'ui', 'window_interface_reflection.h'), h)
    write_if_changed(os.path.join(out, 'ui', 'window_interface_reflection.cpp'), cpp)
    write_if_changed(os.path.join(out, 'qml', 'MainWindowBase.qml'), gen_qml_base(table))


if __name__ == '__main__':
    main()
