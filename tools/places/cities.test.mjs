// node --test cities.test.mjs: which GeoNames rows the city table keeps, and in what order.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { citiesTsv, selectCities } from './cities.mjs';

// A GeoNames cities500 line: 19 tab-separated columns, of which the table reads id, name,
// asciiname, latitude, longitude, feature code, country and population.
function row(id, name, ascii, feature, country, population) {
  const f = Array(19).fill('');
  Object.assign(f, { 0: id, 1: name, 2: ascii, 4: '1.5', 5: '-2.25', 7: feature, 8: country, 14: population });
  return f.join('\t');
}

test('keeps places of at least 15,000 and capitals, most populous first', () => {
  const lines = [
    row(1, 'Small', 'Small', 'PPL', 'AA', 14999),
    row(2, 'Edge', 'Edge', 'PPL', 'AA', 15000),
    row(3, 'Tiny Capital', 'Tiny Capital', 'PPLC', 'BB', 500),
    row(4, 'Big', 'Big', 'PPLA', 'CC', 2000000),
    row(6, 'Twin', 'Twin', 'PPL', 'EE', 20000),
    row(5, 'Twin', 'Twin', 'PPL', 'EE', 20000),
    row(7, 'Twin', 'Twin', 'PPL', 'DD', 20000),
  ];
  const got = selectCities({ lines }).map((c) => `${c.name} ${c.country} ${c.id}`);
  // Equal populations: by name, then country, then GeoNames id.
  assert.deepEqual(got, ['Big CC 4', 'Twin DD 7', 'Twin EE 5', 'Twin EE 6', 'Edge AA 2', 'Tiny Capital BB 3']);
});

test('refuses rows it cannot write safely', () => {
  assert.throws(() => selectCities({ lines: ['1\tOnly\tthree'] }), /columns/);
  assert.throws(() => selectCities({ lines: [row(1, '', 'Nameless', 'PPL', 'AA', 50000)] }), /bad field/);
});

test('writes the header and one tab-separated line a city', () => {
  const cities = selectCities({ lines: [row(1, 'Zürich', 'Zurich', 'PPLA', 'CH', 341730)] });
  assert.equal(citiesTsv(cities), 'name\tasciiname\tcountry\tlatitude\tlongitude\tpopulation\nZürich\tZurich\tCH\t1.5\t-2.25\t341730\n');
});
