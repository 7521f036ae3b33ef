// The alerts screen through the real interface: the owner sees every alert
// in its order with the menu count, "Voir" opens the module of the detail; the
// seller sees no account balance and no "Voir" for a module he may not open.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer, ouvrirModule, connecter, AWA, MOUSSA, HORLOGE_ESSAI } from './outils.js';

const ilYa = (jours) => new Date(Date.parse(HORLOGE_ESSAI) - jours * 86400000).toISOString();

const boutique = {
  'kobel-durim-utilisateurs-v1': [AWA, MOUSSA],
  'kobel-durim-clients-v1': [
    { id: 'ali', code: 'CLI-0001', nom: 'Ali Garba', telephone: '', adresse: '', plafond: 5000, note: '', creeLe: '2026-03-01T08:00:00.000Z' },
  ],
  'kobel-durim-ventes-v1': [{
    id: 'v1', numero: 'REC-2026-000001', date: ilYa(40), clientId: 'ali',
    lignes: [{ articleId: null, libelle: 'Riz 25 kg', quantite: 1, prixUnitaire: 8000, remise: 0 }],
    remise: 0, total: 8000, paye: 0, mode: 'Crédit', echeance: null, vendeur: 'Awa', origine: 'caisse', note: '', annulee: false,
  }],
  'kobel-durim-articles-v1': [
    { id: 'savon', code: 'ART-0001', nom: 'Savon', type: 'article', unite: 'pièce', prixVente: 250, prixAchat: 200, stockMin: 5, stockMax: 0, actif: true },
  ],
  'kobel-durim-operations-v1': [
    { id: 'op1', numero: 'OPE-2026-000001', date: ilYa(1), type: 'depense', compteId: 'caisse', montant: 10000, libelle: 'Loyer', categorie: 'Loyer', annulee: false },
  ],
  'kobel-durim-coffre-v1': [{ id: 'doc1', titre: 'Patente 2026', expireLe: '2026-06-30' }],
  'kobel-durim-employes-v1': [
    { id: 'e1', code: 'EMP-0001', nom: 'Issa Moussa', typePaie: 'mensuel', montantBase: 60000, dateEntree: '2026-01-05', actif: true },
  ],
};

async function alertes(page) {
  await page.getByTestId('liste-alertes').waitFor();
  return page.locator('li.alerte').evaluateAll((lis) => lis.map((li) => ({
    id: li.dataset.alerte,
    marque: li.querySelector('.marque-alerte').textContent,
    voir: !!li.querySelector('button'),
  })));
}

describe('alertes', () => {
  let k;
  before(async () => { k = await demarrer({ horloge: HORLOGE_ESSAI, cles: boutique }); });
  after(async () => k?.fermer());

  test('le propriétaire voit chaque alerte dans l’ordre, le compte du menu et « Voir »', async () => {
    const { page } = k;
    await connecter(page, 'awa', '2222', { attendre: true });
    const badge = page.getByTestId('badge-alertes');
    assert.equal(await badge.textContent(), '6');
    assert.equal(await badge.getAttribute('aria-label'), '6 alerte(s) à suivre');
    await ouvrirModule(page, 'alertes');
    assert.deepEqual(await alertes(page), [
      { id: 'retard-ali', marque: '🔴', voir: true },
      { id: 'plafond-ali', marque: '🔴', voir: true },
      { id: 'rupture-savon', marque: '🔴', voir: true },
      { id: 'negatif-caisse', marque: '🟠', voir: true },
      { id: 'doc-doc1', marque: '🟠', voir: true },
      { id: 'paie-2026-05', marque: '🟠', voir: true },
    ]);
    const texte = await page.getByTestId('liste-alertes').textContent();
    assert.match(texte, /Ali Garba doit 8\u202F000 FCFA, en retard de 33 jours/);
    assert.match(texte, /Savon : rupture de stock/);
    assert.match(texte, /Patente 2026 : expire le 30\/06\/2026, pensez à le renouveler/);
    assert.match(texte, /Salaires de mai 2026 non payés : Issa Moussa/);
    if (process.env.KOBEL_CAPTURES) await page.screenshot({ path: `${process.env.KOBEL_CAPTURES}/alertes.png`, fullPage: true });
    await page.locator('li[data-alerte="rupture-savon"] button', { hasText: 'Voir' }).click();
    await page.locator('[data-module-ouvert="stocks"]').waitFor();
  });

});

describe('alertes du vendeur', () => {
  let k;
  before(async () => { k = await demarrer({ horloge: HORLOGE_ESSAI, cles: boutique }); });
  after(async () => k?.fermer());

  test('le vendeur ne voit ni solde ni « Voir » hors de ses modules', async () => {
    const { page } = k;
    await connecter(page, 'moussa', '1111', { attendre: true });
    assert.equal(await page.getByTestId('badge-alertes').getAttribute('aria-label'), '5 alerte(s) à suivre');
    await ouvrirModule(page, 'alertes');
    const liste = await alertes(page);
    assert.deepEqual(liste.map((a) => [a.id, a.voir]), [
      ['retard-ali', true], ['plafond-ali', true], ['rupture-savon', false], ['doc-doc1', false], ['paie-2026-05', false],
    ]);
  });
});
