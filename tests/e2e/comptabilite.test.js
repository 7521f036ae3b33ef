// Accounting and financial statements through the real interface: the
// journal, the trial balance and their CSV files; a bank statement imported,
// an unmatched line recorded as bank fees, links confirmed, one undone, the
// statement imported again; the statements for three periods and their
// printable page; what a consultant and a seller may open.
// The program runs on the fixed test clock; records are dated from it.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { demarrer, ouvrirModule, personne, connecter, AWA, HORLOGE_ESSAI } from './outils.js';

const maintenant = new Date(HORLOGE_ESSAI);
const annee = maintenant.getFullYear();
const deuxChiffres = (n) => String(n).padStart(2, '0');
// Noon of this month's first day (local), and of a day of last year.
const debutMois = new Date(annee, maintenant.getMonth(), 1, 12);
const anneeDerniere = new Date(annee - 1, 2, 15, 12);  // another month than the clock's
const jourFr = (d) => `${deuxChiffres(d.getDate())}/${deuxChiffres(d.getMonth() + 1)}/${d.getFullYear()}`;

function montant(n) {
  const s = Math.abs(n).toString().replace(/\B(?=(\d{3})+(?!\d))/g, '\u202F');
  return `${n < 0 ? '-' : ''}${s} FCFA`;
}

function operation(id, type, montantOp, date, extra = {}) {
  return {
    id,
    numero: `OPE-${date.getFullYear()}-${id.padStart(6, '0')}`,
    date: date.toISOString(),
    type,
    compteId: 'banque',
    montant: montantOp,
    libelle: extra.libelle ?? type,
    annulee: false,
    ...extra,
  };
}

const OPERATIONS = [
  operation('4', 'depense', 2500, debutMois, { categorie: 'frais-bancaires', libelle: 'Frais bancaires' }),
  operation('3', 'apport', 200000, debutMois, { libelle: 'Apport personnel' }),
  operation('2', 'depense', 15000, debutMois, { compteId: 'caisse', categorie: 'loyer', libelle: 'Loyer du magasin' }),
  operation('1', 'apport', 50000, anneeDerniere, { compteId: 'caisse', libelle: 'Apport personnel' }),
];

describe('comptabilité et états du propriétaire', () => {
  let k;
  before(async () => {
    k = await demarrer({ horloge: HORLOGE_ESSAI, avant: { 'kobel-durim-operations-v1': OPERATIONS } });
  });
  after(async () => k?.fermer());

  test('journal, balance et leurs fichiers CSV', async () => {
    const { page } = k;
    await ouvrirModule(page, 'comptabilite');
    const journal = page.getByTestId('comptabilite-journal');
    await journal.waitFor();
    assert.equal(await page.locator('select[name="annee"]').inputValue(), String(annee));
    assert.deepEqual(await page.locator('select[name="annee"]').locator('option').allTextContents(), [String(annee), String(annee - 1)]);
    await page.getByText('Équilibré : débit = crédit').waitFor();
    const lignes = journal.getByTestId('table-journal').locator('tbody tr');
    assert.equal(await lignes.count(), 7);  // three operations of two entries, and the total
    assert.match(await journal.textContent(), /622 Locations et charges locatives/);
    assert.match(await lignes.last().textContent(), /Total.*217\u202F500 FCFA.*217\u202F500 FCFA/);

    const [csv] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Exporter pour le comptable (CSV)' }).click(),
    ]);
    assert.equal(csv.suggestedFilename(), `journal-${annee}.csv`);
    const texte = await readFile(await csv.path(), 'utf8');
    assert.match(texte, /"Date";"Journal";"Pièce";"Compte";"Intitulé du compte";"Libellé";"Débit";"Crédit"/);
    assert.match(texte, /"622";"Locations et charges locatives";"Loyer du magasin";"15000";""/);

    // A month alone, then last year.
    await page.locator('select[name="mois"]').selectOption({ index: maintenant.getMonth() + 1 });
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="table-journal"] tbody tr').length === 7);
    await page.locator('select[name="annee"]').selectOption(String(annee - 1));
    await page.getByText('Aucune écriture sur cette période.').waitFor();
    await page.locator('select[name="mois"]').selectOption({ label: "Toute l'année" });
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="table-journal"] tbody tr').length === 3);

    await page.getByRole('tab', { name: 'Balance' }).click();
    const balance = page.getByTestId('table-balance');
    await balance.waitFor();
    assert.match(await balance.locator('tbody tr').first().textContent(), /104.*Compte de l'exploitant.*0 FCFA.*50\u202F000 FCFA.*-50\u202F000 FCFA/);
    const [bal] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Exporter pour le comptable (CSV)' }).click(),
    ]);
    assert.equal(bal.suggestedFilename(), `balance-${annee - 1}.csv`);
    assert.match(await readFile(await bal.path(), 'utf8'), /"571";"Caisse";"50000";"0";"50000"/);
    await page.getByText(`CSV enregistré : Téléchargements du navigateur / balance-${annee - 1}.csv`).waitFor();
  });

  test('rapprochement : import, frais bancaires, liens validés, un défait, nouvel import', async () => {
    const { page } = k;
    await page.getByRole('tab', { name: 'Rapprochement bancaire' }).click();
    const section = page.getByTestId('comptabilite-rapprochement');
    await section.waitFor();
    assert.equal(await page.getByLabel('Compte').inputValue(), 'banque');
    assert.match(await page.getByTestId('etat-rapprochement').textContent(), /197\u202F500 FCFA · 2 opération\(s\) pas encore rapprochée\(s\)/);

    const jour = (d) => `${deuxChiffres(d.getDate())}/${deuxChiffres(d.getMonth() + 1)}/${d.getFullYear()}`;
    const lendemain = new Date(debutMois.getTime() + 86400000);
    const fichier = path.join(k.dossiers.tmp, 'releve.csv');
    await writeFile(
      fichier,
      `Date;Libellé;Montant\n${jour(lendemain)};FRAIS TENUE COMPTE;-2500\n${jour(debutMois)};VERSEMENT;200000\n${jour(lendemain)};AGIOS;-1500\n`,
    );
    await page.getByTestId('fichier-releve').setInputFiles(fichier);
    const releve = page.getByTestId('table-releve');
    await releve.waitFor();
    assert.match(await releve.locator('tbody tr').nth(0).textContent(), /1 jour\(s\) d'écart/);
    assert.match(await releve.locator('tbody tr').nth(2).textContent(), /Rien de pareil dans le logiciel/);
    await page.getByRole('button', { name: 'Valider les 2 lien(s) cochés' }).waitFor();

    await releve.getByRole('button', { name: 'Enregistrer comme frais bancaires' }).click();
    await page.getByText('✓ Frais bancaires enregistrés').waitFor();
    await page.getByRole('button', { name: 'Valider les 3 lien(s) cochés' }).click();
    await page.getByText('✓ 3 ligne(s) rapprochée(s)').waitFor();
    assert.equal(await releve.getByText('Déjà rapproché').count(), 3);
    assert.match(await page.getByTestId('etat-rapprochement').textContent(), /196\u202F000 FCFA · 0 opération\(s\)/);
    assert.equal(JSON.parse(await k.lireCle('kobel-durim-rapprochements-v1')).length, 3);

    const liens = page.getByTestId('liens-valides');
    await liens.locator('summary').click();
    assert.match(await liens.locator('summary').textContent(), /Liens déjà validés \(3\)/);
    await liens.locator('tbody tr').filter({ hasText: 'AGIOS' }).getByRole('button', { name: 'Défaire' }).click();
    await page.getByText('✓ Lien défait').waitFor();
    assert.equal(await releve.getByText('Déjà rapproché').count(), 2);

    // Imported again: the confirmed lines are never linked a second time.
    await page.getByTestId('fichier-releve').setInputFiles(fichier);
    await page.getByRole('button', { name: 'Valider les 1 lien(s) cochés' }).click();
    await page.getByText('✓ 1 ligne(s) rapprochée(s)').waitFor();
    assert.equal(JSON.parse(await k.lireCle('kobel-durim-rapprochements-v1')).length, 3);
  });

  test('états pour trois périodes, bilan équilibré et page imprimable', async () => {
    const { page } = k;
    await ouvrirModule(page, 'syscohada');
    await page.getByTestId('compte-resultat').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Cette année' }).getAttribute('aria-pressed'), 'true');
    const chiffre = async (id) => (await page.getByTestId(id).locator('strong').textContent()).trim();
    assert.equal(await chiffre('resultat-net'), montant(-19000));  // rent 15 000, fees 2 500 and 1 500
    assert.equal(await chiffre('tresorerie-nette'), montant(231000));
    await page.getByText('Bilan équilibré : actif = passif').waitFor();
    assert.match(await page.getByTestId('bilan').textContent(), new RegExp(`Bilan au 31/12/${annee}`));

    await page.getByRole('button', { name: "L'année dernière" }).click();
    await page.getByText(`Bilan au 31/12/${annee - 1}`).waitFor();
    assert.equal(await chiffre('resultat-net'), montant(0));
    assert.equal(await chiffre('tresorerie-nette'), montant(50000));

    await page.getByRole('button', { name: 'Ce mois' }).click();
    const fin = new Date(annee, maintenant.getMonth() + 1, 0, 12);
    await page.getByText(`Bilan au ${jourFr(fin)}`).waitFor();
    assert.equal(await chiffre('resultat-net'), montant(-19000));

    const [onglet] = await Promise.all([
      k.contexte.waitForEvent('page'),
      page.getByRole('button', { name: 'Imprimer les états' }).click(),
    ]);
    await onglet.waitForLoadState();
    assert.equal(await onglet.title(), 'États financiers');
    const texte = await onglet.locator('body').innerText();
    assert.match(texte, /ÉTATS FINANCIERS/);
    assert.match(texte, new RegExp(`Du ${jourFr(debutMois)} au ${jourFr(fin)}`));
    assert.match(texte, /RÉSULTAT NET/);
    assert.match(texte, /Fonds de roulement \(FR\)/);
    await onglet.close();
    await page.getByText('✓ États financiers prêts à imprimer').waitFor();
    assert.deepEqual(k.erreursPage, []);
  });
});

test('un consultant ne voit que les états, un vendeur ni les uns ni les autres', async () => {
  const consultant = personne('cora', 'Cora', 'Ba', 'Consultant', '3333');
  const vendeur = personne('moussa', 'Moussa', 'Diallo', 'Vendeur', '1111');
  const k = await demarrer({ horloge: HORLOGE_ESSAI, avant: { 'kobel-durim-utilisateurs-v1': [AWA, consultant, vendeur] } });
  const modules = (page) =>
    page.getByRole('navigation', { name: 'Modules ZAMBU KOLI' }).locator('[data-module]')
      .evaluateAll((l) => l.map((b) => b.dataset.module));
  try {
    const { page } = k;
    await connecter(page, 'cora', '3333', { attendre: true });
    const vus = await modules(page);
    assert.ok(vus.includes('syscohada'));
    assert.ok(!vus.includes('comptabilite'));
    await ouvrirModule(page, 'syscohada');
    await page.getByTestId('compte-resultat').waitFor();
    await page.getByTestId('utilisateur-courant').getByRole('button', { name: /Verrouiller/ }).click();
    await connecter(page, 'moussa', '1111', { attendre: true });
    const vendus = await modules(page);
    assert.ok(!vendus.includes('syscohada'));
    assert.ok(!vendus.includes('comptabilite'));
  } finally {
    await k.fermer();
  }
});
